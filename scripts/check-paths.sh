#!/usr/bin/env bash
# Fails when a test, benchmark, scene or script names a file outside the repository: a fresh
# clone must pass its own tests with nothing beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='\.\./shared|/work/|SOURCE_ROOT[^;]*"/\.\./'
if git ls-files -- '*.cpp' '*.h' '*.json' '*.sh' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' \
    | grep -v '^scripts/check-paths.sh$' | xargs grep -nE "$pattern"; then
  echo "check-paths: the lines above name files outside the repository" >&2
  exit 1
fi
