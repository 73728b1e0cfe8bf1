#!/usr/bin/env bash
# Builds what is missing (the editor, the shell) and starts the desktop program.
# Arguments are passed on, e.g. a document: scripts/run-desktop.sh plan.quarnplotch
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${PLOTCH_BUILD_DIR:-$root/build/shell}

if [ "$(id -u)" = 0 ] || ! command -v cmake >/dev/null; then
  bash "$here/setup.sh"
fi
bash "$here/build-shell.sh" --target quarn-plotch >/dev/null
exec "$build/quarn-plotch" "$@"
