#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, if any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev nlohmann-json3-dev libopenexr-dev
  # benchmarks only: the established peers we measure against
  libembree-dev libcgal-dev libgmp-dev libmpfr-dev libstb-dev libmimalloc-dev libnanoflann-dev
  libgsl-dev libopencv-calib3d-dev libopenimageio-dev
  # tools that regenerate committed tables
  python3-pyspectral
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
