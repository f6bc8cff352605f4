#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs them side by side, one
# process a target, on a copy of the committed seed corpus. Exits nonzero on
# any finding; the crashing input is left in build/fuzz/findings/<target>/.
#
#   tests/fuzz/run.sh                         15 s, every target at once
#   FUZZ_SECONDS=600 tests/fuzz/run.sh        longer, by hand
#   tests/fuzz/run.sh fuzz_music              one target only
#   FUZZ_RUNS=10000000 FUZZ_NICE=10 tests/fuzz/run.sh
#                                             the long run: ten million
#                                             executions a target, no time limit
#   FUZZ_MERGE=1 tests/fuzz/run.sh ...        afterwards, minimise what the run
#                                             found into tests/fuzz/corpus/
#   FUZZ_BENCH=1 tests/fuzz/run.sh            the benchmark: one target after
#                                             another, each alone on one core,
#                                             the same seed, 20 s unless
#                                             FUZZ_SECONDS says otherwise;
#                                             prints executions per second
#
# Every finding goes into tests/fuzz/corpus/<target>/ as well: the
# regression test replays those files in the ordinary test builds.
set -euo pipefail
cd "$(dirname "$0")/../.."

bench=${FUZZ_BENCH:-0}
seconds=${FUZZ_SECONDS:-$([ "$bench" = 1 ] && echo 20 || echo 15)}
runs=${FUZZ_RUNS:-}
niceness=${FUZZ_NICE:-0}
jobs=${FUZZ_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
build=build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_numeric_file fuzz_music fuzz_put_image fuzz_level)

# clang-14 by name where it is installed so, else the default clang.
cc=clang-14 cxx=clang++-14
command -v "$cxx" >/dev/null || { cc=clang; cxx=clang++; }
CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQR_SANITIZE=ON -DQR_BUILD_FUZZ=ON -DQR_BUILD_SDL=OFF -DQR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp,indirect-calls -fsanitize-coverage-ignorelist=$PWD/tests/fuzz/coverage_ignore.txt" \
  >/dev/null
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

# A run allocates well under a megabyte: a small quarantine still catches a
# use after free within it, and fresh pages for every allocation cost more
# than the rest of a run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:malloc_context_size=8}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ -n "$runs" ]; then
  limit=(-runs="$runs")
else
  limit=(-max_total_time="$seconds")
fi

fuzz() {
  local target=$1 work="$build/work/$1" findings="$build/findings/$1"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  nice -n "$niceness" "${pin[@]}" "$build/tests/fuzz/$target" "${limit[@]}" "${seed[@]}" \
    -max_len="$(max_len "$target")" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" >"$build/$target.log" 2>&1
}

pin=() seed=()
if [ "$bench" = 1 ]; then
  # The core this script may run on with the highest number, the same for
  # every target; the same seed, so that runs compare.
  core=$(taskset -cp $$ 2>/dev/null | sed 's/.*: //' | tr ',' '\n' | sed 's/.*-//' | sort -n | tail -1)
  [ -n "$core" ] && command -v taskset >/dev/null && pin=(taskset -c "$core")
  seed=(-seed=1)
fi

declare -A pids codes
for target in "${targets[@]}"; do
  if [ "$bench" = 1 ]; then
    # One target at a time.
    code=0
    fuzz "$target" || code=$?
    codes[$target]=$code
  else
    fuzz "$target" &
    pids[$target]=$!
  fi
done
status=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  code=${codes[$target]:-}
  if [ -z "$code" ]; then
    code=0
    wait "${pids[$target]}" || code=$?
  fi
  if [ "$code" = 0 ]; then
    executed=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: $executed runs, $rate exec/s, no findings"
  else
    echo "$target: FINDING, see $log and $build/findings/$target/" >&2
    grep -E 'check failed|ERROR|SUMMARY' "$log" | head -5 >&2 || true
    status=1
  fi
done

# Adds to the committed corpus the fewest inputs of the run that reach an
# edge the corpus does not reach yet (edges only, not how often each is
# taken, which keeps the corpus small); the named seeds and findings stay.
if [ "${FUZZ_MERGE:-0}" = 1 ] && [ $status = 0 ]; then
  for target in "${targets[@]}"; do
    corpus=tests/fuzz/corpus/$target
    before=$(ls "$corpus" | wc -l)
    "$build/tests/fuzz/$target" -merge=1 -use_counters=0 -max_len="$(max_len "$target")" "$corpus" "$build/work/$target" \
      >"$build/$target.merge.log" 2>&1
    echo "$target: corpus of $(ls "$corpus" | wc -l) inputs ($before before), $(du -sb "$corpus" | cut -f1) bytes"
  done
fi
exit $status
