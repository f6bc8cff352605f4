#!/usr/bin/env bash
# Runs every suite that starts a program and watches it, RUNS times in a
# row (20), on 2 cores beside 2 busy loops per core, and prints the runs that
# failed: such a suite must judge by what the program did, not by how soon
# a loaded machine let the test see it. Uses a build tree that is already
# built (default build/gcc); the browser tests (slow) only with --web.
#   scripts/stress-tests.sh [--runs N] [--suite NAME]... [--web] [BUILD_DIR]
# Suites: desktop (the SDL window, gamepad and X connection suites and
# spiel's), setup (its terminal sessions), werkzeug (its time limit and
# blocking read), web (scripts/test-web.sh with BUILD_DIR's werkzeug).
# BUSY_CORES=2,3 puts the run and its loops on other cores.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
runs=20
build=build/gcc
suites=()
web=0
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --suite) suites+=("$2"); shift 2 ;;
        --web) web=1; shift ;;
        -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
        -*) echo "stress-tests: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
[ ${#suites[@]} -gt 0 ] || suites=(desktop setup werkzeug)
[ "$web" -eq 1 ] && suites+=(web)
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "stress-tests: $build is no build tree with tests; build one first (scripts/test-gcc.sh)" >&2
    exit 2
fi

# The tests of each suite, as ctest names them.
declare -A pattern=(
    [desktop]='^(Sdl|Spiel)'
    [setup]='^SetupTool\.'
    [werkzeug]='^WerkzeugRun\.'
)

# shellcheck source=SCRIPTDIR/busy-cores.sh
source scripts/busy-cores.sh
trap busy_cores_stop EXIT
logs=$build/stress/cores-${BUSY_CORES//,/-}
mkdir -p "$logs"
declare -A passed
failures=()
busy_cores_start
start=$(date +%s)
for suite in "${suites[@]}"; do
    if [ "$suite" != web ] && [ -z "${pattern[$suite]:-}" ]; then
        echo "stress-tests: no suite $suite" >&2
        exit 2
    fi
    passed[$suite]=0
    for run in $(seq "$runs"); do
        log=$logs/$suite-$run.log
        if [ "$suite" = web ]; then
            taskset -c "$BUSY_CORES" env QR_JOBS=2 scripts/test-web.sh "$build" >"$log" 2>&1
        else
            taskset -c "$BUSY_CORES" ctest --test-dir "$build" -R "${pattern[$suite]}" -j2 \
                --output-on-failure >"$log" 2>&1
        fi
        status=$?
        if [ "$status" -eq 0 ]; then
            passed[$suite]=$((${passed[$suite]} + 1))
        else
            # ctest lists the failed tests after this line; the browser
            # stage's log ends with what went wrong.
            what=$(sed -n '/The following tests FAILED/,$p' "$log" | sed -n '2,6p' | tr -s ' ' | tr '\n' ';')
            [ -n "$what" ] || what=$(tail -n 3 "$log" | tr '\n' ';')
            failures+=("$suite run $run (exit $status): $what log $log")
        fi
        echo "$suite run $run of $runs: $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
    done
done
busy_cores_stop

echo
echo "Stress runs on cores $BUSY_CORES beside 2 busy loops per core, $(($(date +%s) - start)) s:"
for suite in "${suites[@]}"; do echo "  $suite: ${passed[$suite]} of $runs runs passed"; done
if [ ${#failures[@]} -gt 0 ]; then
    echo "Failed runs:"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
