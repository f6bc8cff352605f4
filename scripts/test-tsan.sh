#!/usr/bin/env bash
# ThreadSanitizer over the suites that run threads: the music player under a
# tick thread of its own, the speaker stream, and the SDL host with its audio
# callback, tick thread and the real program in a window, and the level
# editor with its verdict thread, headless and in a window. A clang build of
# those suites alone; tests/tsan.supp lists what is let pass, each with why.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
suites=(music_test speaker_stream_test sdl_host_test sdl_picture_test sdl_gamepad_test baukasten_test sdl_baukasten_test editor_verdict_test)

cmake --preset tsan >/dev/null
cmake --build build/tsan -j"$jobs" --target "${suites[@]}"

# shellcheck source=SCRIPTDIR/readable-copies.sh
source scripts/readable-copies.sh
TSAN_OPTIONS="suppressions=$(readable_copy tests/tsan.supp) halt_on_error=1 second_deadlock_stack=1 history_size=4"
export TSAN_OPTIONS
status=0
cd build/tsan/tests
: >skipped.log
for suite in "${suites[@]}"; do
  if ./"$suite" --gtest_brief=1 >"$suite.log" 2>&1; then
    echo "$suite: clean"
  else
    cat "$suite.log"
    echo "failed: $suite: under ThreadSanitizer (its output above)"
    status=1
  fi
  # GoogleTest's brief output gives a skip as "path:line: Skipped", then the
  # reason; the summary of the test command lists them.
  awk -v suite="$suite" 'skip { print "skipped: " suite " (" where "): " $0; skip = 0 }
    /: Skipped$/ { where = $0; sub(/: Skipped$/, "", where); sub(/.*\//, "", where); skip = 1 }' "$suite.log" |
    tee -a skipped.log
done
if [ "${CI:-}" = true ] && [ -s skipped.log ]; then
  echo "CI=true: each skipped test counts as a failure"
  status=1
fi
exit $status
