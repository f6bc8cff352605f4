# Runs the test stages side by side, sourced by scripts/test.sh.
#
#   stage NAME [--after OTHER] COMMAND [ARGS...]
#                 queue a stage; with --after it starts once stage OTHER has
#                 passed (to use OTHER's build), and fails unrun if OTHER failed
#   run_stages    run the queue; non-zero if any stage failed
#
# At most QR_STAGES stages run at once (default: a quarter of the cores, at
# least two, so that a stage that waits on tests or timers leaves its cores to
# another); each gets QR_JOBS build and test jobs (default: the cores shared
# out among the stages that run at once, at least two). A stage's output goes
# to build/logs/NAME.log; the summary shows, for each stage, the tests it
# reports as failed or skipped ("failed: ..." and "skipped: ..." lines, as
# scripts/run-ctest.sh writes them), or the last lines of a failed stage that
# reports no tests, and names the log. Stages start in the order they were
# queued: queue the long ones first.

cores=$(nproc)
: "${QR_STAGES:=$((cores / 4 > 2 ? cores / 4 : 2))}"
: "${QR_JOBS:=$((cores / QR_STAGES > 2 ? cores / QR_STAGES : 2))}"
export QR_JOBS
log_dir=build/logs

stage_names=()
declare -A stage_command=() stage_after=() stage_pid=() stage_start=() stage_status=() stage_took=() stage_skipped=()

stage() {
  local name=$1
  shift
  if [ "${1:-}" = --after ]; then
    stage_after[$name]=$2
    shift 2
  fi
  stage_names+=("$name")
  stage_command[$name]="$(printf '%q ' "$@")"
}

start_stage() {
  local name=$1
  stage_start[$name]=$SECONDS
  # Each stage in a process group of its own, ended as a whole on Ctrl+C.
  setsid bash -c "${stage_command[$name]}" >"$log_dir/$name.log" 2>&1 </dev/null &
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
    stage_took[$name]=$((SECONDS - stage_start[$name]))
    report_stage "$name" "$status"
  done
}

# Build progress and passed tests say nothing about what failed.
progress_lines='^\[ *[0-9]+%\] (Building|Linking|Built target|Generating)|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed '

# A few lines on how a stage went: the tests it says failed or skipped, or
# for a failed stage that names none, the end of its log.
report_stage() {
  local name=$1 status=$2 log=$log_dir/$1.log failed skipped count
  failed=$(grep -a '^failed: ' "$log" || true)
  skipped=$(grep -a '^skipped: ' "$log" || true)
  stage_skipped[$name]=$skipped
  count=$(grep -c . <<<"$skipped" || true)
  if [ "$status" = 0 ]; then
    echo "stage $name: ok in ${stage_took[$name]} s$([ "$count" = 0 ] || echo ", $count skipped (listed at the end)")"
    return
  fi
  echo "stage $name: FAILED (exit $status) in ${stage_took[$name]} s; full log: $log"
  if [ -n "$failed" ]; then
    head -n 12 <<<"$failed" | sed "s/^/  $name| /"
    count=$(grep -c . <<<"$failed")
    [ "$count" -le 12 ] || echo "  $name| ... and $((count - 12)) more failed tests (in the log)"
  elif grep -aq '^CI=true: ' "$log"; then
    { grep -a '^CI=true: ' "$log"; head -n 12 <<<"$skipped"; } | sed "s/^/  $name| /"
  else
    # The first lines that say what went wrong (a compiler's error, a
    # checker's warning), then how the stage ended.
    { grep -avE "$progress_lines" "$log" | grep -aiE 'error|warning|fail|fatal' | head -n 6
      grep -avE "$progress_lines" "$log" | tail -n 3; } | awk '!seen[$0]++' | sed "s/^/  $name| /"
  fi
}

# Starts the first waiting stage whose stage to wait for has passed, or
# fails one whose stage to wait for has failed; false if none can go.
start_next() {
  local i name after
  for i in "${!waiting[@]}"; do
    name=${waiting[$i]}
    after=${stage_after[$name]:-}
    if [ -z "$after" ] || [ "${stage_status[$after]:-}" = 0 ]; then
      unset "waiting[$i]"
      start_stage "$name"
      return 0
    fi
    if [ -n "${stage_status[$after]:-}" ]; then
      unset "waiting[$i]"
      stage_status[$name]=1 stage_took[$name]=0
      echo "stage $name: FAILED, not run: stage $after failed"
      return 0
    fi
  done
  return 1
}

stop_stages() {
  local pid
  for pid in "${stage_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  exit 130
}

run_stages() {
  mkdir -p "$log_dir"
  trap stop_stages INT TERM
  local began=$SECONDS
  echo "${#stage_names[@]} stages, $QR_STAGES at a time, $QR_JOBS jobs each"
  waiting=("${stage_names[@]}")
  while [ "${#waiting[@]}" -gt 0 ] || [ "${#stage_pid[@]}" -gt 0 ]; do
    if [ "${#stage_pid[@]}" -lt "$QR_STAGES" ] && start_next; then continue; fi
    if [ "${#stage_pid[@]}" -gt 0 ]; then
      reap_stage
    else
      # What still waits, waits for a stage that is not queued.
      for name in "${waiting[@]}"; do
        stage_status[$name]=1 stage_took[$name]=0
        echo "stage $name: FAILED, not run: stage ${stage_after[$name]} is not queued"
      done
      waiting=()
    fi
  done
  trap - INT TERM

  local failed=0 name
  echo "stage times (all stages: $((SECONDS - began)) s):"
  for name in "${stage_names[@]}"; do
    printf '  %-14s %6s s  %s\n' "$name" "${stage_took[$name]}" \
      "$([ "${stage_status[$name]}" = 0 ] && echo ok || echo FAILED)"
    [ "${stage_status[$name]}" = 0 ] || failed=1
  done
  local skips=""
  for name in "${stage_names[@]}"; do
    [ -z "${stage_skipped[$name]:-}" ] || skips+=$(sed "s/^skipped: /  $name: /" <<<"${stage_skipped[$name]}")$'\n'
  done
  if [ -n "$skips" ]; then
    echo "skipped tests ($(grep -c . <<<"$skips"); with CI=true each fails its stage):"
    printf '%s' "$skips"
  fi
  return $failed
}
