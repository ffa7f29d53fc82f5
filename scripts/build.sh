#!/usr/bin/env bash
# Configures and builds Quillmere into ./build (or $QM_BUILD_DIR): everything, or only the
# targets named in QM_TARGETS ("quillmere qm-sample") and what they need. QM_CMAKE_OPTIONS adds
# options to the configuration ("-DQM_DEBUG_INFO=OFF"); a build folder keeps them afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
jobs=${QM_JOBS:-$(nproc)}
# Test discovery runs the test programs at build time; Qt wants a private runtime folder.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
read -r -a options <<<"${QM_CMAKE_OPTIONS:-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${QM_BUILD_TYPE:-RelWithDebInfo} ${options[@]:+"${options[@]}"} "$@" >/dev/null
read -r -a targets <<<"${QM_TARGETS:-}"
cmake --build "$build" -j "$jobs" ${targets[@]:+--target "${targets[@]}"}
