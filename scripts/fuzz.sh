#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer + ASan + UBSan) and runs each for its share of a
# bounded time: the Ptex reader (seeded with the small sample files and the hand-made seeds of
# platform/ptex/fuzz/corpus), the scene-file loader and the JSON scene loader (seeded with the
# example scenes, saved as scene files for the first) and the IES profile reader (seeded with the
# example scenes' profiles). Usage: scripts/fuzz.sh [TOTAL_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
total=${1:-135}
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
out="$repo/build-fuzz"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target ptex_fuzz scene_file_fuzz scene_json_fuzz \
  scene_seeds ies_fuzz >"$out/build.log" 2>&1 || { tail -n 40 "$out/build.log" >&2; exit 1; }

corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/ptex"
find platform/ptex/testdata -name '*.ptx' -size -64k -exec cp {} "$corpus/ptex/" \;
cp platform/ptex/fuzz/corpus/*.ptx "$corpus/ptex/"
mkdir -p "$corpus/ies"
cp scenes/ies/*.ies "$corpus/ies/"
"$out/bin/scene_seeds" scenes/*.json "$corpus" 2>"$out/scene_seeds.log" || { cat "$out/scene_seeds.log" >&2; exit 1; }
chmod -R u+w "$corpus"

# name, share of the time in percent, the most bytes of an input, then the target's own flags
run() {
  local name=$1 share=$2 maxlen=$3 dir=$4
  local seconds=$((total * share / 100))
  [ "$seconds" -ge 1 ] || seconds=1
  echo "fuzz: $name for ${seconds}s"
  mkdir -p "$out/artifacts/$name"
  "$out/bin/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
    "$corpus/$dir" 2>"$out/$name.log" || { tail -n 60 "$out/$name.log" >&2; exit 1; }
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$out/$name.log" | \
    sed "s/^/fuzz: $name: /"
}
run ptex_fuzz 22 65536 ptex
run scene_file_fuzz 19 65536 scene
run scene_json_fuzz 14 16384 json
run ies_fuzz 45 16384 ies
