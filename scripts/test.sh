#!/usr/bin/env bash
# Installs, builds and runs every test suite; ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh || exit 1

results="$root/results"
rm -rf "$results"; mkdir -p "$results"
export NO_COLOR=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
broken=0

# A step that must pass but has no report of its own counts as one test case.
step() {
  local name=$1; shift
  echo "== $name"
  if "$@"; then
    printf '<testsuite name="%s"><testcase name="%s"/></testsuite>\n' "$name" "$name" > "$results/step-$name.xml"
  else
    printf '<testsuite name="%s"><testcase name="%s"><failure/></testcase></testsuite>\n' "$name" "$name" > "$results/step-$name.xml"
    return 1
  fi
}

step typecheck npx tsc --noEmit -p tsconfig.json
step build npx vite build --logLevel warn || broken=1

echo "== vitest (unit + browser)"
npx vitest run --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml" \
  || [ -s "$results/vitest.xml" ] || broken=$((broken + 1))

if [ "$broken" = 0 ]; then
  echo "== playwright (built page)"
  PW_JUNIT="$results/playwright.xml" CI=1 npx playwright test \
    || [ -s "$results/playwright.xml" ] || broken=$((broken + 1))
  if [ -f scripts/test-shell.sh ]; then
    echo "== desktop shell"
    bash scripts/test-shell.sh "$results" || [ -n "$(ls "$results"/shell-*.xml 2>/dev/null)" ] || broken=$((broken + 1))
  fi
fi

node scripts/junit-sum.mjs "$results" "$broken"
