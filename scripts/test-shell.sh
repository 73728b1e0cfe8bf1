#!/usr/bin/env bash
# Builds the desktop shell and runs its suites: GoogleTest through ctest into
# RESULTS/shell-unit.xml, and the end-to-end tests of the real binary under
# Xvfb and a private session bus into RESULTS/shell-e2e.xml.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
results=$(mkdir -p "${1:-$root/results}" && cd "${1:-$root/results}" && pwd)
build=${PLOTCH_BUILD_DIR:-$root/build/shell}
export PLOTCH_BUILD_DIR=$build
failed=0

if ! bash "$here/build-shell.sh"; then
  printf '<testsuite name="shell-build"><testcase name="shell-build"><failure/></testcase></testsuite>\n' \
    > "$results/shell-build.xml"
  exit 1
fi

echo "== shell unit tests"
(cd "$build" && ctest --output-on-failure --timeout 120 --output-junit "$results/shell-unit.xml") || failed=1

echo "== shell end-to-end tests"
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/plotch-shell-e2e.XXXXXX")
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/cache" "$sandbox/data" "$sandbox/tmp"
mkdir -m 700 "$sandbox/run"
(
  export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_CACHE_HOME=$sandbox/cache \
    XDG_DATA_HOME=$sandbox/data XDG_RUNTIME_DIR=$sandbox/run TMPDIR=$sandbox/tmp PLOTCH_E2E_TMP=$sandbox/tmp
  # No GPU under Xvfb: software compositing would only cost memory on a shared machine.
  export PLOTCH_HARDWARE_ACCELERATION=never
  timeout 900 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
    "$build/shell_e2e_tests" --gtest_output="xml:$results/shell-e2e.xml"
) 2>&1 | grep -v -e '^dbus-daemon\[' -e 'Failed to set fd limit' || true
[ -s "$results/shell-e2e.xml" ] && ! grep -q '<failure' "$results/shell-e2e.xml" || failed=1
rm -rf "$sandbox"

exit $failed
