#!/usr/bin/env bash
# Installs what is missing, builds the program and the sample tool (only those: the tests and
# benchmarks are left to scripts/test.sh), writes the built-in sample project and exports it
# to an MP4 with the program's own command-line export. Prints where the video is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
out=${QM_DEMO_DIR:-$root/out}

"$root/scripts/install-deps.sh"
# A first build is made the quick way, as CI's is: no debug information, precompiled headers.
# A build folder made before keeps the options it has.
if [[ ! -e "$build/CMakeCache.txt" ]]; then
  export QM_CMAKE_OPTIONS=${QM_CMAKE_OPTIONS:--DQM_DEBUG_INFO=OFF -DQM_PRECOMPILED_HEADERS=ON}
fi
QM_TARGETS="quillmere qm-sample" "$root/scripts/build.sh"

mkdir -p "$out"
# Headless machines draw offscreen; a desktop session keeps its own platform.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
# Qt wants a private runtime folder; a bare root shell or container has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

echo "Writing the sample project to $out/Sample Project.qmproj"
"$build/bin/qm-sample" "$out/Sample Project.qmproj"
echo "Exporting it (this renders every frame on the GPU, or on the CPU where there is none)"
"$build/bin/quillmere" --export "$out/Sample Project.qmproj" "$out/sample.mp4"
echo "The video is at $out/sample.mp4"
