#!/usr/bin/env bash
# The suite's GPU check run against a copy of the shader file with one line broken: it must
# fail, and its output must carry the shader compiler's message, so that a shader that no
# longer compiles can never leave the suite green.
#
#   broken_shader_check.sh RENDER_TESTS SHADER_FILE
set -uo pipefail
tests=$1 shader=$2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

sed 's/return shadowColor \* strength;/return shadowColour;/' "$shader" >"$copy/compositor.glsl"
if cmp -s "$shader" "$copy/compositor.glsl"; then
  echo "the line this check breaks is no longer in $shader: choose another" >&2
  exit 1
fi

output=$(QM_SHADER_DIR=$copy QT_QPA_PLATFORM=offscreen \
  "$tests" --gtest_filter='GpuContext.BuildsEveryProgramOfTheShaderFile' 2>&1)
status=$?
printf '%s\n' "$output"
echo "--- the check above ran against a broken copy of the shader file; it ended with status $status"
if ((status == 0)); then
  echo "FAILED: the GPU check passed with a shader that does not compile" >&2
  exit 1
fi
if ! grep -q "did not compile" <<<"$output" || ! grep -q "shadowColour" <<<"$output"; then
  echo "FAILED: the output does not carry the shader compiler's message about shadowColour" >&2
  exit 1
fi
echo "PASSED: the broken shader failed the check with the compiler's message"
