#!/usr/bin/env bash
# The browser stage: builds the web version, has the headless runner play
# the reference runs, and drives the page in Debian's chromium with the same
# keys (tests/web/browser_test.mjs).
#   scripts/test-web.sh [NATIVE_BUILD_DIR]
# NATIVE_BUILD_DIR is a native build whose werkzeug and setup to use (default:
# build/test, which scripts/test.sh has built; configured and built here
# otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/test}
jobs=${QR_JOBS:-$(nproc)}

scripts/deps.sh web

WEB_JOBS=$jobs scripts/web.sh build

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" -j"$jobs" --target werkzeug setup
werkzeug=$native/tools/werkzeug
setup=$PWD/$native/setup/setup

# A run script: START (its escapes read as printf's), which brings the game
# to a level, then that level played by the shortest solution of LEVEL_FILE,
# a move every 300 ms, and a shot of the end.
#   solution_script LEVEL_FILE START
solution_script() {
  printf '%b' "$2"
  "$werkzeug" level solve "$1" | fold -w1 | sed 's/L/Left/;s/R/Right/;s/U/Up/;s/D/Down/;s/^/key /;s/$/\nwait 300/'
  printf 'wait 3000\nshot end\n'
}

# The reference runs, from the shipped data.
ref=build/web-test
rm -rf "$ref"
mkdir -p "$ref/whole" "$ref/sound" "$ref/quiet" "$ref/quiet-data"
# The whole game as the golden test plays it, with a shot of the title too.
awk '!done && /^wait 3700$/ { print "wait 1700"; print "shot title"; print "wait 2000"; done = 1; next } { print }' \
  tests/golden/whole_game.script >"$ref/whole.script"
"$werkzeug" run --dir data --script "$ref/whole.script" --trace "$ref/whole/trace" --shots "$ref/whole/shots" \
  >/dev/null
cp tests/web/sound.script "$ref/sound.script"
"$werkzeug" run --dir data --script "$ref/sound.script" --trace "$ref/sound/trace" --sound "$ref/sound/speaker" \
  --limit 60 >/dev/null ||
  [ $? -eq 124 ]
# "levnum" as the setup tool writes it for each choice, on a terminal of
# its own: the page must write the same bytes.
for choice in 1 0; do
  mkdir -p "$ref/setup-$choice"
  (cd "$ref/setup-$choice" && printf '%s' "$choice" | script -qec "$setup" /dev/null >/dev/null)
done
# Sound off, as the page's control writes it, up to the menu.
cp data/* "$ref/quiet-data/"
cp "$ref/setup-0/levnum" "$ref/quiet-data/levnum"
"$werkzeug" run --dir "$ref/quiet-data" --trace "$ref/quiet/trace" --limit 6 >/dev/null || [ $? -eq 124 ]
# A level file the game cannot read: the fatal error's last screen.
mkdir -p "$ref/fatal"
cp data/* "$ref/fatal/"
printf 'x\r\n' >"$ref/fatal/l1"
printf 'wait 4000\nkey Enter\nwait 8000\n' >"$ref/fatal.script"
status=0
"$werkzeug" run --dir "$ref/fatal" --script "$ref/fatal.script" --shots "$ref/fatal/shots" >/dev/null || status=$?
echo "$status" >"$ref/fatal/exit"

# A level from a link, played as the page plays it: the level alone as l1
# of a game of one level, started with the two Enter keys the page types,
# by its shortest solution to the victory picture.
mkdir -p "$ref/link" "$ref/link-data"
cp data/* "$ref/link-data/"
"$werkzeug" level link data/l5 >"$ref/link/hash"
"$werkzeug" level make --from-link "$(cat "$ref/link/hash")" "$ref/link-data/l1"
printf '1\r\n1\r\n' >"$ref/link-data/levnum"
solution_script data/l5 'key Enter Enter\nwait 6000\nshot level\n' >"$ref/link.script"
"$werkzeug" run --dir "$ref/link-data" --script "$ref/link.script" --trace "$ref/link/trace" \
  --shots "$ref/link/shots" --limit 60 >/dev/null || [ $? -eq 124 ]
# An own l1 (the shipped l5) in place of the shipped one, and the file
# `level make` writes for it, which the page's download must match.
mkdir -p "$ref/own" "$ref/own-data"
cp data/* "$ref/own-data/"
cp data/l5 "$ref/own-data/l1"
printf 'wait 4000\nkey Enter\nwait 3000\nshot level\n' >"$ref/own.script"
"$werkzeug" run --dir "$ref/own-data" --script "$ref/own.script" --trace "$ref/own/trace" --shots "$ref/own/shots" \
  --limit 30 >/dev/null || [ $? -eq 124 ]
"$werkzeug" level show data/l5 >"$ref/own/l5.txt"
"$werkzeug" level make "$ref/own/l5.txt" "$ref/own/made"
# The same level as another editor may write it, one number a line, to be
# uploaded as "l1", and a file the game cannot read as "l2".
mkdir -p "$ref/own/upload"
sed 's/ /\r\n/g' data/l5 >"$ref/own/upload/l1"
printf 'x\r\n' >"$ref/own/upload/l2"

# The level editor: a level drawn on level 1 by keys and the pointer and
# saved, as the headless runner draws it; the file `level make` writes for
# that level, which the page's download must match; and the game playing
# the saved level as the own l1, by its shortest solution.
mkdir -p "$ref/edit" "$ref/edit-data" "$ref/edit-play" "$ref/edit-play-data"
cp data/* "$ref/edit-data/"
cp tests/web/edit.script "$ref/edit.script"
"$werkzeug" run --program baukasten --dir "$ref/edit-data" --script "$ref/edit.script" --trace "$ref/edit/trace" \
  --shots "$ref/edit/shots" --limit 30 >/dev/null
"$werkzeug" level show "$ref/edit-data/l1" >"$ref/edit/l1.txt"
"$werkzeug" level make "$ref/edit/l1.txt" "$ref/edit/made"
cp data/* "$ref/edit-play-data/"
cp "$ref/edit-data/l1" "$ref/edit-play-data/l1"
solution_script "$ref/edit-data/l1" 'wait 4000\nkey Enter\nwait 3000\nshot level\n' >"$ref/edit-play.script"
"$werkzeug" run --dir "$ref/edit-play-data" --script "$ref/edit-play.script" --trace "$ref/edit-play/trace" \
  --shots "$ref/edit-play/shots" --limit 40 >/dev/null || [ $? -eq 124 ]
# Level 1 edited as the page's touch buttons do it.
mkdir -p "$ref/edit-touch" "$ref/edit-touch-data"
cp data/* "$ref/edit-touch-data/"
cp tests/web/edit_touch.script "$ref/edit-touch.script"
"$werkzeug" run --program baukasten --dir "$ref/edit-touch-data" --script "$ref/edit-touch.script" \
  --trace "$ref/edit-touch/trace" --shots "$ref/edit-touch/shots" --limit 30 >/dev/null
cp "$ref/edit-touch-data/l1" "$ref/edit-touch/saved"
# A level whose search takes a while, as a link, and its shortest solution.
mkdir -p "$ref/long-search"
printf '%s\n' '##############' '#@           #' '# $ $ $ $ $  #' '#            #' '# . . . . .  #' '#  $ .       #' \
  '#            #' '##############' >"$ref/long-search/drawing"
"$werkzeug" level make "$ref/long-search/drawing" "$ref/long-search/level" >/dev/null
"$werkzeug" level link "$ref/long-search/level" >"$ref/long-search/hash"
"$werkzeug" level solve "$ref/long-search/level" >"$ref/long-search/solution"
# The linked level (the shipped l5) as the editor's verdict gives it.
"$werkzeug" level solve data/l5 >"$ref/link/solution"

# puppeteer-core drives Debian's chromium; it downloads no browser of its own.
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
node tests/web/browser_test.mjs build/web "$ref"
