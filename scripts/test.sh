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
built=1
step build npx vite build --logLevel warn || built=0

# A runner that fails without a failing test case in its report (it could not
# start, or crashed) counts as one more failure.
settle() {
  local rc=$1; shift
  [ "$rc" = 0 ] && return
  cat "$@" 2>/dev/null | grep -q -E '<(failure|error)\b' || broken=$((broken + 1))
}

echo "== vitest (unit + browser)"
npx vitest run --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml"
settle $? "$results/vitest.xml"

# Both need the built editor.
if [ "$built" = 1 ]; then
  echo "== playwright (built page)"
  PW_JUNIT="$results/playwright.xml" CI=1 npx playwright test
  settle $? "$results/playwright.xml"
  echo "== desktop shell"
  bash scripts/test-shell.sh "$results"
  settle $? "$results"/shell-*.xml
fi

node scripts/junit-sum.mjs "$results" "$broken"
