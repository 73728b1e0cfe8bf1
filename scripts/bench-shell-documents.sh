#!/usr/bin/env bash
# Benchmark of the desktop program with large documents: the longest stall of
# its main loop while it writes, reads and hands over documents of 30 and
# 70 MB (DOC_SIZES=a,b in MB picks others), and the page's round trip.
#   scripts/bench-shell-documents.sh [RUNS]
# PLOTCH_BENCH_BASE=OTHER_BUILD_DIR runs that build's binaries in turns with
# this one's and prints both, so that a before/after pair meets the same load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${PLOTCH_BUILD_DIR:-$root/build/shell}
PLOTCH_BUILD_DIR=$build bash "$here/build-shell.sh" --target quarn-plotch quarn-plotch-automation >/dev/null

. "$here/shell-sandbox.sh"
plotch_sandbox plotch-bench-docs
export PLOTCH_HARDWARE_ACCELERATION=never
base=()
if [ -n "${PLOTCH_BENCH_BASE:-}" ]; then
  base=("$PLOTCH_BENCH_BASE/quarn-plotch-automation" "$PLOTCH_BENCH_BASE/quarn-plotch")
fi
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node "$here/bench-shell-documents.mjs" "$build/quarn-plotch-automation" "$build/quarn-plotch" "${1:-2}" "$sandbox" \
  "${base[@]}" 2>&1 | grep --line-buffered -v -e '^dbus-daemon\[' -e 'Failed to set fd limit'
