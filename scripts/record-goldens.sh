#!/usr/bin/env bash
# Records the whole-game goldens in tests/golden/ anew from the shipped data:
# the trace, werkzeug's standard output, the shots and the sound's SHA-256,
# as tests/golden_game_test.cpp compares them. Only for a change that is
# meant to alter what the game draws, prints or plays (see the README);
# review the difference it prints before committing it.
#
#   scripts/record-goldens.sh [WERKZEUG]   (default: one built in build/golden)
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeug=${1:-}
if [ -z "$werkzeug" ]; then
  cmake -S . -B build/golden -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF \
    -DQR_BUILD_SDL=OFF >/dev/null
  cmake --build build/golden -j"${QR_JOBS:-$(nproc)}" --target werkzeug >/dev/null
  werkzeug=build/golden/tools/werkzeug
fi
werkzeug=$(realpath "$werkzeug")
golden=$PWD/tests/golden data=$PWD/data
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The same command as the test runs, in a scratch directory first, so that a
# run that fails leaves the goldens as they were.
(cd "$scratch" && "$werkzeug" run --dir "$data" --script "$golden/whole_game.script" --trace trace \
  --shots shots --wav game.wav --limit 1200 >stdout)
rm -rf "$golden/shots"
mv "$scratch/shots" "$golden/shots"
mv "$scratch/trace" "$scratch/stdout" "$golden/"
sha256sum "$scratch/game.wav" | cut -d' ' -f1 >"$golden/game.wav.sha256"
git status --short -- tests/golden
git diff --stat -- tests/golden
