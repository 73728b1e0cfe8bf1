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

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/plotch-bench-docs.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/cache" "$sandbox/data" "$sandbox/tmp"
mkdir -m 700 "$sandbox/run"
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_CACHE_HOME=$sandbox/cache \
  XDG_DATA_HOME=$sandbox/data XDG_RUNTIME_DIR=$sandbox/run TMPDIR=$sandbox/tmp
export PLOTCH_HARDWARE_ACCELERATION=never
base=()
if [ -n "${PLOTCH_BENCH_BASE:-}" ]; then
  base=("$PLOTCH_BENCH_BASE/quarn-plotch-automation" "$PLOTCH_BENCH_BASE/quarn-plotch")
fi
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node "$here/bench-shell-documents.mjs" "$build/quarn-plotch-automation" "$build/quarn-plotch" "${1:-2}" "$sandbox" \
  "${base[@]}" 2>&1 | grep -v -e '^dbus-daemon\[' -e 'Failed to set fd limit'
