#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs to build, test and run. Safe to run again:
# when nothing is missing it only asks dpkg and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  # core
  nlohmann-json3-dev uuid-dev libicu-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # media
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libsndfile1-dev ffmpeg
  # GPU (EGL on Mesa, llvmpipe when there is no GPU)
  libegl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  # 2D drawing, text and the user interface
  qt6-base-dev fonts-dejavu-core
  # headless display for window tests
  xvfb
)
if [[ "${QM_WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
