#!/usr/bin/env bash
# clang-tidy with the committed .clang-tidy over every project source file in
# the clang build's compile_commands.json (configuring that build if need be;
# nothing has to be built). Fails on any warning.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
[ -f build/clang/compile_commands.json ] || scripts/test-clang.sh configure

runner=run-clang-tidy-14
command -v "$runner" >/dev/null || runner=run-clang-tidy
tidy=clang-tidy-14
command -v "$tidy" >/dev/null || tidy=clang-tidy

# Only the project's own folders; the build tree's generated files stay out.
files="^$PWD/(apps|bench|game|hosts|media|setup|tests|tools)/"
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p build/clang -j "$jobs" -quiet "$files" \
  >build/clang/tidy.log 2>&1 && status=0 || status=$?
# The runner echoes each command line; what clang-tidy said is the rest.
if [ "$status" != 0 ] || grep -qE '(warning|error):' build/clang/tidy.log; then
  sed 's/\x1b\[[0-9;]*m//g' build/clang/tidy.log |
    grep -vE '^(\S*clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Suppressed [0-9]+ warnings|Use -header-filter)' \
    >&2 || true
  echo "clang-tidy: warnings (above)" >&2
  exit 1
fi
echo "clang-tidy: clean"
