#!/usr/bin/env bash
# Builds Quillmere with AddressSanitizer and UndefinedBehaviorSanitizer into its own folder
# (./build-sanitize, or $QM_SANITIZE_DIR) and runs the tests there: every test with no
# arguments, or only the named test programs ("scripts/sanitize.sh core_tests
# platform_tests"). Any report of the sanitizers, leaks included, fails the run.
# Known leaks of libraries outside this project are listed in scripts/sanitize.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_SANITIZE_DIR:-$root/build-sanitize}
jobs=${QM_JOBS:-$(nproc)}

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Line tables (-g1) are all a sanitizer report needs for its file:line stack; full debug
# information would more than double the folder, which a small CI disk cannot spare.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null

if [[ $# -eq 0 ]]; then
  cmake --build "$build" -j "$jobs"
  cd "$build"
  ctest --output-on-failure -j "$jobs" --timeout 1800
else
  cmake --build "$build" -j "$jobs" --target "$@"
  for program in "$@"; do
    echo "== $program (AddressSanitizer + UndefinedBehaviorSanitizer)"
    "$build/bin/$program" --gtest_brief=1
  done
fi
