#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz (or $QM_FUZZ_BUILD_DIR) and runs
# each for $QM_FUZZ_SECONDS seconds (default 60), starting from fuzz/seeds/<reader>. A crash
# leaves its input in build-fuzz/crashes/<reader>/ and makes the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${QM_FUZZ_SECONDS:-60}

QM_WITH_FUZZ=1 "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}" --target fuzz_targets

status=0
for seeds in "$root"/fuzz/seeds/*/; do
  reader=$(basename "$seeds")
  corpus="$build/corpus/$reader"
  crashes="$build/crashes/$reader"
  mkdir -p "$corpus" "$crashes"
  echo "== $reader (${seconds} s)"
  if ! "$build/bin/${reader}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/" "$corpus" "$seeds" 2>"$build/corpus/$reader.log"; then
    echo "   crashed: see $build/corpus/$reader.log and $crashes/"
    status=1
  else
    grep -E '^Done' "$build/corpus/$reader.log" || true
  fi
done
exit $status
