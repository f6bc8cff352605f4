#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time
# on a copy of its committed seed corpus. Exits nonzero on any finding; the
# crashing input is left in build/fuzz/findings/<target>/.
#
#   tests/fuzz/run.sh                     about 15 s per target
#   FUZZ_SECONDS=600 tests/fuzz/run.sh    longer, by hand
#   tests/fuzz/run.sh fuzz_music          one target only
#
# Every finding goes into tests/fuzz/corpus/<target>/ as well: the
# regression test replays those files in the ordinary test builds.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-15}
jobs=${FUZZ_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
build=build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_numeric_file fuzz_music fuzz_put_image fuzz_level)

# clang-14 by name where it is installed so, else the default clang.
cc=clang-14 cxx=clang++-14
command -v "$cxx" >/dev/null || { cc=clang; cxx=clang++; }
CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQR_SANITIZE=ON -DQR_BUILD_FUZZ=ON -DQR_BUILD_SDL=OFF -DQR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi

# Longest input per target: music and levels play in virtual time, so long
# inputs only make each run slower.
max_len() {
  case "$1" in
    fuzz_music) echo 160 ;;
    fuzz_level) echo 1200 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  work="$build/work/$target"
  findings="$build/findings/$target"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  log="$build/$target.log"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
      -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: $runs runs in ${seconds}s, no findings"
  else
    echo "$target: FINDING, see $log and $findings/" >&2
    grep -E 'check failed|ERROR|SUMMARY' "$log" | head -5 >&2 || true
    status=1
  fi
done
exit $status
