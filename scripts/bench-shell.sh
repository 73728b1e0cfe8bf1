#!/usr/bin/env bash
# Benchmark of the desktop shell: median time from exec to the editor's engine
# being ready (the release binary reports its own milestones) beside the floor
# (the same shell around a page that does nothing), its first start with a
# fresh profile, and resident and proportional memory of the shell, web and
# network processes.
#   scripts/bench-shell.sh [RUNS]
# PLOTCH_BENCH_BASE=OTHER_BINARY runs that binary in turns with this one and
# prints both, so that a before/after pair meets the same machine load;
# PLOTCH_BENCH_BASE_FLOOR=ITS_FLOOR adds the floor built beside it.
# PLOTCH_BENCH_FIRST=N makes N first starts of each (default 2), each with a new profile.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${PLOTCH_BUILD_DIR:-$root/build/shell}
binary=${PLOTCH_BENCH_BINARY:-$build/quarn-plotch}
floor=${PLOTCH_BENCH_FLOOR:-$build/quarn-plotch-floor}
if [ -z "${PLOTCH_BENCH_BINARY:-}" ]; then
  PLOTCH_BUILD_DIR=$build bash "$here/build-shell.sh" --target quarn-plotch --target quarn-plotch-floor >/dev/null
elif [ -z "${PLOTCH_BENCH_FLOOR:-}" ]; then
  PLOTCH_BUILD_DIR=$build bash "$here/build-shell.sh" --target quarn-plotch-floor >/dev/null
fi

# The session's own services live in the sandbox; each program gets a profile of its own.
. "$here/shell-sandbox.sh"
plotch_sandbox plotch-bench
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node "$here/bench-shell.mjs" "${1:-7}" "$sandbox" ${PLOTCH_BENCH_BASE_FLOOR:+base-floor="$PLOTCH_BENCH_BASE_FLOOR"} \
  ${PLOTCH_BENCH_BASE:+base="$PLOTCH_BENCH_BASE"} floor="$floor" this="$binary" 2>&1 \
  | grep -v -e '^dbus-daemon\[' -e 'Failed to set fd limit'
