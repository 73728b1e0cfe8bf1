#!/usr/bin/env bash
# Builds the desktop shell with CMake around the editor's build output.
#   PLOTCH_DIST       the editor build to embed (default: dist/)
#   PLOTCH_BUILD_DIR  the CMake build folder (default: build/shell)
#   PLOTCH_SANITIZE   sanitizers to build with, in a build folder of their own
#                     (PLOTCH_SANITIZE=address,undefined PLOTCH_BUILD_DIR=build/shell-asan)
# Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dist=${PLOTCH_DIST:-$root/dist}
build=${PLOTCH_BUILD_DIR:-$root/build/shell}

if [ ! -f "$dist/index.html" ]; then
  echo "No editor build in $dist: building it" >&2
  npx vite build --outDir "$dist" --emptyOutDir --logLevel warn
fi

cmake -S "$root" -B "$build" -DPLOTCH_DIST="$dist" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLOTCH_SANITIZE="${PLOTCH_SANITIZE:-}" \
  -DPLOTCH_WARNINGS_AS_ERRORS="$([ -n "${CI:-}" ] && [ "${CI:-}" != false ] && echo ON || echo OFF)" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
