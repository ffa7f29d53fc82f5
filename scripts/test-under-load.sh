#!/usr/bin/env bash
# Builds, then runs the whole test suite with every core kept busy, the way shared CI
# machines run it, and reports what failed. Tests that assume the machine keeps up fail here.
#
#   scripts/test-under-load.sh [RUNS]              RUNS suite runs in a row (default 1)
#   taskset -c 0,1 scripts/test-under-load.sh 3    the same on two cores
#
# The load is stress-ng with one CPU worker per core this process may use; it is started
# before the first run and stopped by its process id afterwards, whatever the outcome. QM_JOBS
# sets how many tests run side by side (default: the number of those cores). Like
# scripts/test.sh, it fails when the run changed the invoking user's home folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
runs=${1:-1}
cores=$(nproc)
jobs=${QM_JOBS:-$cores}

stress_pid=""
cleanup() {
  if [[ -n "$stress_pid" ]]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
  fi
  test_setup_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
source "$root/scripts/test-setup.sh"

stress-ng --cpu "$cores" --cpu-load 100 --timeout 0 --quiet &
stress_pid=$!
echo "Load: stress-ng (pid $stress_pid) on $cores cores; $jobs tests side by side; $runs run(s)"

status=0 summary=()
for ((run = 1; run <= runs; run++)); do
  started=$SECONDS
  rc=0
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 1800) >"$build/test-under-load-$run.log" 2>&1 || rc=$?
  read -r load _ </proc/loadavg
  line="run $run: $((SECONDS - started)) s, load average $load, $(grep -Eo '[0-9]+% tests passed.*' \
    "$build/test-under-load-$run.log" || echo "ctest exited with $rc")"
  summary+=("$line")
  echo "$line (log: $build/test-under-load-$run.log)"
  if ((rc != 0)); then
    status=1
    while IFS=: read -r _ name; do summary+=("    failed: $name"); done \
      <"$build/Testing/Temporary/LastTestsFailed.log"
  fi
done

kill "$stress_pid" 2>/dev/null || true
wait "$stress_pid" 2>/dev/null || true
stress_pid=""
home_unchanged || status=1

echo
echo "Under load on $cores cores:"
printf '  %s\n' "${summary[@]}"
exit "$status"
