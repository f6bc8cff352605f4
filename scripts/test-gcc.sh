#!/usr/bin/env bash
# The gcc build with warnings as errors, and every test in it.
#
#   scripts/test-gcc.sh         configure, build, test
#   scripts/test-gcc.sh build   configure and build only (the browser stage
#                               needs this build's werkzeug, not its tests)
#   scripts/test-gcc.sh test    test a built tree
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
step=${1:-all}
if [ "$step" != test ]; then
  cmake --preset gcc >/dev/null
  cmake --build build/gcc -j"$jobs"
fi
[ "$step" = build ] && exit 0
scripts/run-ctest.sh build/gcc
