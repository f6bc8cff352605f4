#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the normal build, then the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/test-layers.sh
jobs=$(nproc)

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test -j"$jobs" --output-on-failure
scripts/test-install.sh build/install
scripts/test-web.sh build/test

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQR_SANITIZE=ON -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j"$jobs" --output-on-failure

if [ -x tests/fuzz/run.sh ]; then
  tests/fuzz/run.sh
fi
