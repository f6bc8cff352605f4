#!/usr/bin/env bash
# Runs a build's CTest suite for a test stage and ends its output with one
# line per test that failed or skipped, which scripts/stages.sh gathers into
# the test command's summary:
#
#   failed: NAME: the first line of what it reported
#   skipped: NAME: the reason it gave
#
#   scripts/run-ctest.sh BUILD_DIR [CTEST ARGUMENTS...]
#
# A test skips where the machine cannot give it what it needs; with CI=true
# a skip counts as a failure, so that CI never loses a test unnoticed.
set -euo pipefail
build=$1
shift
jobs=${QR_JOBS:-$(nproc)}
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure "$@" 2>&1 | tee "$build/ctest-output.log" ||
  status=${PIPESTATUS[0]}

# CTest keeps every test's whole output in LastTest.log, the reasons of the
# skips included, which its own summary leaves out.
verdicts=$(python3 - "$build/Testing/Temporary/LastTest.log" "$build/ctest-output.log" <<'EOF'
import re
import sys

try:
    log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    summary = open(sys.argv[2], encoding="utf-8", errors="replace").read()
except OSError:
    sys.exit(0)
# How CTest saw each failure: "(Failed)", "(SEGFAULT)", "(Timeout)", ...
how = dict(re.findall(r"^\s*\d+ - (\S+) \((.+)\)$", summary.split("The following tests FAILED:")[-1], re.M))
for block in re.split(r"\n(?=\d+/\d+ Testing: )", log):
    name = re.search(r"^\d+/\d+ Test: (.+)$", block, re.M)
    if not name:
        continue
    name = name.group(1).strip()
    output = block.split("\nOutput:\n", 1)[-1].split("<end of output>", 1)[0]
    lines = output.splitlines()
    verdict = re.search(r"^Test (Passed|Failed|Skipped|Not Run)[^\n]*", block, re.M)
    if "[  SKIPPED ]" in output and (not verdict or verdict.group(1) != "Failed"):
        # GoogleTest: "file:line: Skipped", then the reason.
        reason = next((lines[i + 1] for i, l in enumerate(lines[:-1]) if l.endswith(": Skipped")), "")
        print(f"skipped: {name}: {reason.strip() or 'no reason given'}")
    elif verdict and verdict.group(1) != "Passed":
        # GoogleTest: "path:line: Failure", then the first line of the message.
        where = next((i for i, l in enumerate(lines[:-1]) if l.endswith(": Failure")), None)
        said = how.get(name, "Failed")
        if where is not None:
            # Its first line, and its last, which holds the test's own words
            # after GoogleTest's "Expected equality of these values:".
            # A SCOPED_TRACE's words follow "Google Test trace:".
            block, trace = [], ""
            rest = lines[where + 1:]
            for i, line in enumerate(rest):
                if line.endswith(": Failure") or line.startswith("[  "):
                    break
                if line == "Google Test trace:":
                    if i + 1 < len(rest):
                        trace = " (" + re.sub(r"^.*?:\d+: ", "", rest[i + 1]) + ")"
                    break
                if line.strip():
                    block.append(line.strip())
            said = lines[where].rsplit("/", 1)[-1][: -len(": Failure")] + ": " + " ... ".join(
                dict.fromkeys([block[0], block[-1]]) if block else [""]) + trace
        print(f"failed: {name}: {said}")
EOF
)
[ -z "$verdicts" ] || printf '%s\n' "$verdicts"
if [ "${CI:-}" = true ] && grep -q '^skipped: ' <<<"$verdicts"; then
  echo "CI=true: each skipped test counts as a failure"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
