#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite in the stand-in host. The build's own
# lines go to build/demo-build.log; on failure its end is shown. CMAKE_BUILD_PARALLEL_LEVEL sets
# the number of build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mkdir -p build
log=build/demo-build.log
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
echo "Building with $jobs jobs (log: $log)..."
if ! { cmake --preset default && cmake --build --preset default -j "$jobs"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: the build failed; the whole log is in $log" >&2
  exit 1
fi
build/bin/lumohost list
build/bin/lumohost render -o demo.png
