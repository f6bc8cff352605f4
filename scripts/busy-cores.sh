# shellcheck shell=bash
# Sourced by the stress scripts: a busy machine of two cores, as the slow
# CI runners and a loaded desktop give it. `busy_cores_start` starts two
# endless loops per core on the cores in BUSY_CORES (default 0,1), pinned
# there; `busy_cores_stop` ends them (call it from the script's EXIT trap
# too, so that no loop outlives an interrupted script). Run the
# program under test with `taskset -c "$BUSY_CORES"` beside them.

BUSY_CORES=${BUSY_CORES:-0,1}
busy_cores_pids=()

busy_cores_start() {
    local core
    for core in ${BUSY_CORES//,/ }; do
        taskset -c "$core" sh -c 'while :; do :; done' &
        busy_cores_pids+=($!)
        taskset -c "$core" sh -c 'while :; do :; done' &
        busy_cores_pids+=($!)
    done
}

busy_cores_stop() {
    local pid
    for pid in "${busy_cores_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${busy_cores_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    busy_cores_pids=()
}
