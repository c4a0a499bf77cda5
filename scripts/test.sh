#!/usr/bin/env bash
# Builds everything and runs every test. With "sanitize" as argument, in the
# AddressSanitizer + UndefinedBehaviorSanitizer build instead. CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL set the number of build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
