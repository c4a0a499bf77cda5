#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer + ASan + UBSan) and runs each for its share of a
# bounded time: the Ptex reader (seeded with the small sample files and the hand-made seeds of
# platform/ptex/fuzz/corpus), the scene-file loader and the JSON scene loader (seeded with the
# example scenes, saved as scene files for the first) and the IES profile reader (seeded with the
# example scenes' profiles), sharing TOTAL_SECONDS; then the two lens readers (".lxlens" files;
# grid profiles with their fit), seeded from scenes/lens/, for LENS_SECONDS each.
# Usage: scripts/fuzz.sh [TOTAL_SECONDS [LENS_SECONDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
total=${1:-135}
lens_seconds=${2:-30}
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
out="$repo/build-fuzz"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target ptex_fuzz scene_file_fuzz scene_json_fuzz \
  scene_seeds ies_fuzz lens_file_fuzz lens_profile_fuzz >"$out/build.log" 2>&1 || { tail -n 40 "$out/build.log" >&2; exit 1; }

corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/ptex"
find platform/ptex/testdata -name '*.ptx' -size -64k -exec cp {} "$corpus/ptex/" \;
cp platform/ptex/fuzz/corpus/*.ptx "$corpus/ptex/"
mkdir -p "$corpus/ies"
cp scenes/ies/*.ies "$corpus/ies/"
mkdir -p "$corpus/lensfile" "$corpus/lensprofile"
cp scenes/lens/*.lxlens "$corpus/lensfile/"
cp scenes/lens/*.lensprofile "$corpus/lensprofile/"
"$out/bin/scene_seeds" scenes/*.json "$corpus" 2>"$out/scene_seeds.log" || { cat "$out/scene_seeds.log" >&2; exit 1; }
chmod -R u+w "$corpus"

# name, share of the time in percent, the most bytes of an input, then the target's own flags
# name, seconds, the most bytes of an input, the corpus folder
run_for() {
  local name=$1 seconds=$2 maxlen=$3 dir=$4
  [ "$seconds" -ge 1 ] || seconds=1
  echo "fuzz: $name for ${seconds}s"
  mkdir -p "$out/artifacts/$name"
  "$out/bin/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
    "$corpus/$dir" 2>"$out/$name.log" || { tail -n 60 "$out/$name.log" >&2; exit 1; }
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$out/$name.log" | \
    sed "s/^/fuzz: $name: /"
}
# name, share of the total time in percent, the most bytes of an input, the corpus folder
run() {
  run_for "$1" $((total * $2 / 100)) "$3" "$4"
}
run ptex_fuzz 22 65536 ptex
run scene_file_fuzz 19 65536 scene
run scene_json_fuzz 14 16384 json
run ies_fuzz 45 16384 ies
run_for lens_file_fuzz "$lens_seconds" 16384 lensfile
run_for lens_profile_fuzz "$lens_seconds" 16384 lensprofile
