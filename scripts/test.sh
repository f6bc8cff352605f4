#!/usr/bin/env bash
# Installs what is missing, then runs every test stage. Stages are
# independent and run side by side (scripts/stages.sh: QR_STAGES at once,
# QR_JOBS jobs each); each writes build/logs/<stage>.log, printed if the stage
# fails, and the run ends non-zero if any stage failed.
#
# A stage is one line below: `stage NAME [--after STAGE] COMMAND...`, longest
# first; --after waits for that stage to pass, to use its build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
. scripts/stages.sh

# clang-tidy reads the clang build's compile commands: configured here, once,
# before that build and the check start side by side.
scripts/test-clang.sh configure

stage tidy scripts/test-tidy.sh
stage gcc-build scripts/test-gcc.sh build
stage gcc --after gcc-build scripts/test-gcc.sh test
stage clang scripts/test-clang.sh build
stage asan scripts/test-asan.sh
stage tsan scripts/test-tsan.sh
stage cross-aarch64 scripts/cross-test.sh aarch64
stage cross-s390x scripts/cross-test.sh s390x
stage install scripts/test-install.sh build/install
stage web --after gcc-build scripts/test-web.sh build/gcc
stage fuzz tests/fuzz/run.sh
stage layers scripts/test-layers.sh

run_stages
