#!/usr/bin/env bash
# Every suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in
# a clang debug build; a leak, a bad access or undefined behaviour fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
cmake --preset asan >/dev/null
cmake --build build/asan -j"$jobs"
# What the system libraries beneath SDL leak is held back, see the file.
# shellcheck source=SCRIPTDIR/readable-copies.sh
source scripts/readable-copies.sh
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$(readable_copy tests/lsan_suppressions.txt)" scripts/run-ctest.sh build/asan
