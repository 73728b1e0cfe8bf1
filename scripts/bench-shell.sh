#!/usr/bin/env bash
# Benchmark of the desktop shell: median time from exec to the editor's engine
# being ready (the release binary reports its own milestones), and resident and
# proportional memory of the shell, web and network processes.
#   scripts/bench-shell.sh [RUNS]
# PLOTCH_BENCH_BASE=OTHER_BINARY runs that binary in turns with this one and
# prints both, so that a before/after pair meets the same machine load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${PLOTCH_BUILD_DIR:-$root/build/shell}
binary=${PLOTCH_BENCH_BINARY:-$build/quarn-plotch}
[ -n "${PLOTCH_BENCH_BINARY:-}" ] || PLOTCH_BUILD_DIR=$build bash "$here/build-shell.sh" --target quarn-plotch >/dev/null

. "$here/shell-sandbox.sh"
plotch_sandbox plotch-bench
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node "$here/bench-shell.mjs" "$binary" "${1:-7}" "$sandbox" ${PLOTCH_BENCH_BASE:+"$PLOTCH_BENCH_BASE"} 2>&1 \
  | grep -v -e '^dbus-daemon\[' -e 'Failed to set fd limit'
