# Runs the test stages side by side, sourced by scripts/test.sh.
#
#   stage NAME COMMAND [ARGS...]   queue a stage
#   run_stages                     run the queue; non-zero if any stage failed
#
# At most QR_STAGES stages run at once (default: a quarter of the cores, at
# least two, so that a stage that waits on tests or timers leaves its cores to
# another); each gets QR_JOBS build and test jobs (default: the cores shared
# out among the stages that run at once, at least two). A stage's output goes
# to build/logs/NAME.log, printed whole if the stage fails. Stages start in
# the order they were queued: queue the long ones first.

cores=$(nproc)
: "${QR_STAGES:=$(( cores / 4 > 2 ? cores / 4 : 2 ))}"
: "${QR_JOBS:=$(( cores / QR_STAGES > 2 ? cores / QR_STAGES : 2 ))}"
export QR_JOBS
log_dir=build/logs

stage_names=()
stage_commands=()

stage() {
  local name=$1
  shift
  stage_names+=("$name")
  stage_commands+=("$(printf '%q ' "$@")")
}

declare -A stage_pid=() stage_start=() stage_status=() stage_took=()

start_stage() {
  local i=$1 name=${stage_names[$1]}
  stage_start[$name]=$SECONDS
  # Each stage in a process group of its own, ended as a whole on Ctrl+C.
  setsid bash -c "${stage_commands[$i]}" >"$log_dir/$name.log" 2>&1 </dev/null &
  stage_pid[$name]=$!
  echo "stage $name: started"
}

# Waits for any running stage to end and records how it went.
reap_stage() {
  local pid name status
  set +e
  wait -n -p pid "${stage_pid[@]}"
  status=$?
  set -e
  for name in "${!stage_pid[@]}"; do
    [ "${stage_pid[$name]}" = "$pid" ] || continue
    unset "stage_pid[$name]"
    stage_status[$name]=$status
    local took=$(( SECONDS - stage_start[$name] ))
    stage_took[$name]=$took
    if [ "$status" = 0 ]; then
      echo "stage $name: ok in ${took} s"
    else
      echo "stage $name: FAILED (exit $status) in ${took} s; $log_dir/$name.log says:"
      # Progress lines of builds and passed tests say nothing about what failed.
      grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built target|Generating)|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' \
        "$log_dir/$name.log" | sed "s/^/  $name| /"
    fi
  done
}

stop_stages() {
  local pid
  for pid in "${stage_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  exit 130
}

run_stages() {
  mkdir -p "$log_dir"
  trap stop_stages INT TERM
  echo "${#stage_names[@]} stages, $QR_STAGES at a time, $QR_JOBS jobs each"
  local i
  for i in "${!stage_names[@]}"; do
    while [ "${#stage_pid[@]}" -ge "$QR_STAGES" ]; do reap_stage; done
    start_stage "$i"
  done
  while [ "${#stage_pid[@]}" -gt 0 ]; do reap_stage; done
  trap - INT TERM

  local failed=0 name
  echo "stage times:"
  for name in "${stage_names[@]}"; do
    printf '  %-10s %6s s  %s\n' "$name" "${stage_took[$name]}" \
      "$([ "${stage_status[$name]}" = 0 ] && echo ok || echo FAILED)"
    [ "${stage_status[$name]}" = 0 ] || failed=1
  done
  return $failed
}
