#!/bin/sh
# Builds the Ptex reader's fuzz target (clang, libFuzzer + ASan + UBSan) and runs it for a
# bounded time, seeded with the sample files. Usage: run.sh [SECONDS]
set -eu
repo=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-60}
samples="$repo/platform/ptex/testdata"

cd "$repo"
cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target ptex_fuzz

corpus="$repo/build-fuzz/ptex_fuzz_corpus"
mkdir -p "$corpus"
cp "$samples"/*.ptx "$corpus"/
chmod u+w "$corpus"/*

# Inputs up to 256 KB: the small samples fit whole, the large ones are cut (which exercises
# the truncation checks); each input must read in well under a second.
exec "$repo/build-fuzz/bin/ptex_fuzz" -max_total_time="$seconds" -max_len=262144 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$repo/build-fuzz/" "$corpus"
