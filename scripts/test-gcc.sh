#!/usr/bin/env bash
# The gcc build with warnings as errors, and every test in it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
CC=gcc CXX=g++ cmake -S . -B build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WERROR=ON >/dev/null
cmake --build build/gcc -j"$jobs"
ctest --test-dir build/gcc -j"$jobs" --output-on-failure
