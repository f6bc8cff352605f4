#!/usr/bin/env bash
# How spiel ends on a busy desktop: under a private Xvfb with openbox, on 2
# cores beside 2 busy loops per core, starts the game COUNT times and closes
# its window through the window manager (Alt+F4), then COUNT times more and
# sends SIGTERM, each a varied moment after the window appeared, while the
# title tune plays (sound on, SDL's dummy driver). Counts the exit codes
# (0 for a closed window, 143 for SIGTERM) and every line of X error text.
# Usage: bench/window_ends.sh [SPIEL] [COUNT]   (default build/gcc/apps/spiel, 200)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
spiel=$(realpath "${1:-$here/build/gcc/apps/spiel}")
count=${2:-200}
for tool in Xvfb openbox xdotool xprop taskset; do
    command -v "$tool" >/dev/null || { echo "window_ends: $tool is not installed" >&2; exit 2; }
done
[ -x "$spiel" ] || { echo "window_ends: no spiel at $spiel (build it first)" >&2; exit 2; }

# shellcheck source=SCRIPTDIR/../scripts/busy-cores.sh
source "$here/scripts/busy-cores.sh"
work=$(mktemp -d)
xvfb=""
wm=""
finish() {
    busy_cores_stop
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

cp -r "$here/data" "$work/game"
printf '3\r\n1\r\n' >"$work/game/levnum"  # sound on: the tune's ticks wake the event wait
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "window_ends: Xvfb did not start" >&2; exit 2; }
export DISPLAY=$display
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

busy_cores_start
declare -A ends
xerrors=0
hangs=0
one_run() {  # $1: close or term, $2: run number
    local how=$1 run=$2 pid window code
    (cd "$work/game" && exec taskset -c "$BUSY_CORES" env SDL_AUDIODRIVER=dummy "$spiel" \
        >"$work/out" 2>"$work/err") &
    pid=$!
    # A hang guard only: the window of a loaded machine may take seconds.
    window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Brinkels Quaderrollen$' 2>/dev/null | head -n1)
    sleep "0.$((run % 5))"
    if [ "$how" = close ]; then
        [ -n "$window" ] && timeout 30 xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
    else
        kill -TERM "$pid" 2>/dev/null
    fi
    # If the game never ends, it is killed after two minutes and counted.
    if ! timeout 120 tail --pid="$pid" -f /dev/null; then
        kill -KILL "$pid" 2>/dev/null
        hangs=$((hangs + 1))
    fi
    wait "$pid"
    code=$?
    ends["$how $code"]=$((${ends["$how $code"]:-0} + 1))
    if grep -qE 'X Error|XIO|X connection|BadWindow|X_SendEvent' "$work/err"; then
        xerrors=$((xerrors + 1))
        echo "--- $how run $run: exit $code" >&2
        cat "$work/err" >&2
    fi
}
start=$(date +%s)
for how in close term; do
    for run in $(seq "$count"); do one_run "$how" "$run"; done
done
busy_cores_stop

echo "spiel's ends on $BUSY_CORES beside 2 busy loops per core, $((2 * count)) runs in $(($(date +%s) - start)) s:"
for key in "${!ends[@]}"; do echo "  ${key/ / -> exit }: ${ends[$key]}"; done | sort
echo "  runs with X error text: $xerrors; hung runs killed: $hangs"
expected=$((${ends["close 0"]:-0} + ${ends["term 143"]:-0}))
echo "  ended with their documented code: $expected of $((2 * count))"
[ "$expected" -eq $((2 * count)) ] && [ "$xerrors" -eq 0 ]
