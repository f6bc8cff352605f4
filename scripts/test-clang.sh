#!/usr/bin/env bash
# The clang build with warnings as errors, and every test in it. Its
# compile_commands.json is what scripts/test-tidy.sh checks.
#
#   scripts/test-clang.sh             configure, build, test
#   scripts/test-clang.sh configure   only configure (for clang-tidy)
#   scripts/test-clang.sh build       build and test a configured tree
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
step=${1:-all}

if [ "$step" != build ]; then
  cmake --preset clang >/dev/null
fi
[ "$step" = configure ] && exit 0
cmake --build build/clang -j"$jobs"
scripts/run-ctest.sh build/clang
