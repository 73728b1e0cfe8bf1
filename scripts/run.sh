#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarn Plotch.
#   scripts/run.sh          the desktop program (needs a display)
#   scripts/run.sh --web    the editor as a web page on http://127.0.0.1:4173/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
npx vite build --logLevel warn
if [ "${1:-}" = "--web" ]; then
  echo "Serving Quarn Plotch at http://127.0.0.1:4173/"
  exec npx vite preview --host 127.0.0.1 --port 4173 --strictPort
fi
exec bash scripts/run-desktop.sh "$@"
