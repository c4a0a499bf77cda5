#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite in the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
build/bin/lumohost list
build/bin/lumohost render -o demo.png
