#!/usr/bin/env bash
# The gcc build with warnings as errors, and every test in it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
cmake --preset gcc >/dev/null
cmake --build build/gcc -j"$jobs"
ctest --test-dir build/gcc -j"$jobs" --output-on-failure
