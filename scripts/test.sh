#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Tests that need a display,
# a sound server or a session bus start them through scripts/with-services.sh, which stops
# them again; nothing here is left running. Every test runs with a private HOME and XDG
# folders; the run fails when anything in the invoking user's home changed all the same
# (scripts/home-check.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}

trap 'test_setup_cleanup' EXIT
source "$root/scripts/test-setup.sh"

status=0
(cd "$build" && ctest --output-on-failure -j "${QM_JOBS:-$(nproc)}" --timeout 900) || status=$?

# The tests once more under AddressSanitizer and UBSan, in their own build folder. A second
# build costs more than a small machine can spare, so it runs by default only with six cores
# or more: the core and platform tests, and with twelve or more also the capture, editor and
# program tests, whose checks of objects that outlive their owners only the sanitizer sees
# through. QM_SKIP_SANITIZE=1 or 0 decides it either way; QM_SANITIZE_TESTS names the programs.
cores=$(nproc)
skip_sanitize=${QM_SKIP_SANITIZE:-$(( cores < 6 ? 1 : 0 ))}
if [[ "$skip_sanitize" != 1 ]]; then
  default_programs="core_tests platform_tests"
  ((cores >= 12)) && default_programs+=" capture_tests editor_tests app_tests"
  read -r -a programs <<<"${QM_SANITIZE_TESTS:-$default_programs}"
  QM_SANITIZE_DIR=${QM_SANITIZE_DIR:-$build-sanitize} "$root/scripts/sanitize.sh" "${programs[@]}" ||
    status=$?
fi

home_unchanged || status=1
exit "$status"
