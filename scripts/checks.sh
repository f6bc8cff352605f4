# shellcheck shell=bash
# The counting checks of the install scripts, sourced by them.
#
#   check DESCRIPTION COMMAND...   runs the command, prints ok or FAIL, counts
#                                  a failure in $failures
#   same GOT WANT                  true when equal, else prints both
#   checks_done NAME               the summary line; exit 1 after a failure

failures=0
check() {
  if "${@:2}"; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    failures=$((failures + 1))
  fi
}
same() { [ "$1" = "$2" ] || { printf '  got:  %s\n  want: %s\n' "$1" "$2"; return 1; }; }
checks_done() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed"
    exit 1
  fi
  echo "$1: all checks passed"
}
