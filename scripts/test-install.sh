#!/usr/bin/env bash
# The install and the Debian package as a packager and a new player meet
# them: a build without tests, DESTDIR staging and its file list, the desktop
# entries, metadata and manual pages through their validators and against
# the change log, the .deb through lintian, its hardening and whether packing
# it again gives the same bytes, and the unpacked launcher with a scratch
# HOME (scripts/test-launcher.sh for the harder cases).
# Usage: scripts/test-install.sh [BUILD_DIR]   (default build/install)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-build/install}
app=org.quaderrollen.Quaderrollen
# The change log's newest entry is the version everything else must carry.
version=$(sed -n '1s/^quaderrollen (\([^)]*\)).*/\1/p' dist/changelog)
scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

source scripts/checks.sh

echo "== build without tests or benchmarks (no test library may be looked for)"
# Release, as the README's install builds, and without warnings: gcc warns
# at -O3 where it does not at the other stages' -O2.
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQR_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQR_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$build" -j"${QR_JOBS:-$(nproc)}" >/dev/null

echo "== generated files"
check "the icons are the pixel art of art/icons/" scripts/make_icons.py --check
check "the fonts are what console-setup-linux's fonts give" scripts/make_fonts.py --check
check "the powers of ten are what their generator gives" scripts/make_powers_of_ten.py --check

echo "== DESTDIR staging"
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" >/dev/null
want_files() {
  printf '%s\n' usr/bin/quaderrollen-werkzeug usr/games/quaderrollen \
    usr/libexec/quaderrollen/setup usr/libexec/quaderrollen/spiel usr/libexec/quaderrollen/baukasten \
    usr/share/applications/$app.desktop usr/share/applications/$app.Setup.desktop \
    usr/share/applications/$app.Baukasten.desktop \
    usr/share/doc/quaderrollen/CREDITS.gz usr/share/doc/quaderrollen/LICENSE \
    usr/share/doc/quaderrollen/changelog.gz usr/share/doc/quaderrollen/copyright \
    usr/share/man/man6/quaderrollen.6.gz usr/share/man/man6/quaderrollen-werkzeug.6.gz \
    usr/share/man/de/man6/quaderrollen.6.gz usr/share/lintian/overrides/quaderrollen \
    usr/share/metainfo/$app.metainfo.xml
  for size in 16 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x$size/apps/$app.png"; done
  for f in data/*; do echo "usr/share/games/quaderrollen/${f#data/}"; done
}
check "the staged files are exactly the expected ones" \
  same "$(cd "$stage" && find . ! -type d | sed 's|^\./||' | sort)" "$(want_files | sort)"
check "the shipped data are the files of data/" diff -r data "$stage/usr/share/games/quaderrollen"
for entry in "$stage"/usr/share/applications/*.desktop; do
  check "desktop-file-validate ${entry##*/}" desktop-file-validate "$entry"
done
check "the game's entry starts the launcher" grep -qx "Exec=/usr/games/quaderrollen" \
  "$stage/usr/share/applications/$app.desktop"
check "the setup's entry starts it in a terminal" grep -qx "Terminal=true" \
  "$stage/usr/share/applications/$app.Setup.desktop"
check "the editor's entry starts the launcher with --edit" grep -qx "Exec=/usr/games/quaderrollen --edit" \
  "$stage/usr/share/applications/$app.Baukasten.desktop"
check "  and calls it Baukasten, a level editor" same \
  "$(grep -E '^(Name|GenericName)(\[de\])?=' "$stage/usr/share/applications/$app.Baukasten.desktop")" \
  "Name=Brinkels Quaderrollen: Baukasten
Name[de]=Brinkels Quaderrollen: Baukasten
GenericName=Level editor
GenericName[de]=Level-Editor"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$stage/usr/share/metainfo/$app.metainfo.xml"
check "the metadata's releases are the change log's entries" \
  scripts/check_releases.py dist/changelog "$stage/usr/share/metainfo/$app.metainfo.xml"
check "the installed change log is the source's" \
  same "$(zcat "$stage/usr/share/doc/quaderrollen/changelog.gz")" "$(cat dist/changelog)"
release_date=$(date -u -d "$(sed -n '/^ -- /{s/^ -- .*  //p;q}' dist/changelog)" +%F)
for page in man6/quaderrollen.6.gz de/man6/quaderrollen.6.gz man6/quaderrollen-werkzeug.6.gz; do
  check "$page names version $version of $release_date" \
    grep -q "^\.TH .* \"$release_date\" \"quaderrollen $version\"" <(zcat "$stage/usr/share/man/$page")
done
man_text() { LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$stage/usr/share/man/$1" 2>/dev/null | col -bx; }
for page in "$stage"/usr/share/man/man6/* "$stage"/usr/share/man/de/man6/*; do
  check "man --warnings -l ${page#"$stage"/usr/share/man/} renders without warnings" \
    same "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" ""
done
# An entry's tag is one line, its description the lines indented below it.
check "quaderrollen-werkzeug(6): picture make with --count is one tag" grep -qxF \
  "       picture make IN.png NAME [--count N]" <(man_text man6/quaderrollen-werkzeug.6.gz)
check "  and its description follows on the next line" same \
  "$(man_text man6/quaderrollen-werkzeug.6.gz | grep -A1 -xF "       picture make IN.png NAME [--count N]" | sed -n 2p)" \
  "              Write the picture file for a PNG in the 16 palette colours."
for page in man6/quaderrollen.6.gz de/man6/quaderrollen.6.gz; do
  check "$page: copying over a link is done with cp --remove-destination" \
    grep -qF "cp --remove-destination" <(man_text "$page")
  check "$page: no advice to copy over the link as it stands" \
    same "$(man_text "$page" | grep -ci "copy a level file over the link" || true)" 0
done
for page_section in man6/quaderrollen.6.gz:"LEVEL EDITOR" de/man6/quaderrollen.6.gz:BAUKASTEN; do
  page=${page_section%%:*}
  check "$page: --edit in the synopsis" grep -q "^       quaderrollen \[--setup | --edit | --where" <(man_text "$page")
  check "$page: the editor has a section of its own" grep -qx "${page_section#*:}" <(man_text "$page")
done
check "the German page speaks German" grep -qx "BESCHREIBUNG" <(man_text de/man6/quaderrollen.6.gz)
check "CREDITS is installed compressed, as it is" \
  same "$(zcat "$stage/usr/share/doc/quaderrollen/CREDITS.gz")" "$(cat CREDITS)"
for size in 16 32 48 64 128 256; do
  icon=$stage/usr/share/icons/hicolor/${size}x$size/apps/$app.png
  check "icon ${size}x$size is a PNG of that size" grep -q "PNG image data, $size x $size" <(file "$icon")
done

echo "== another prefix: the launcher finds its files from where it lies"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check "the launcher under another prefix prepares the game directory and runs the setup" \
  same "$(printf 1 | HOME=$scratch/prefix-home XDG_DATA_HOME='' "$prefix/games/quaderrollen" --setup >/dev/null 2>&1;
          od -An -c "$scratch/prefix-home/.local/share/quaderrollen/levnum" | tr -s ' ')" " 2 2 \r \n 1 \r \n"
check "its desktop entry names the launcher there" grep -qx "Exec=$prefix/games/quaderrollen" \
  "$prefix/share/applications/$app.desktop"

echo "== the Debian package"
rm -f "$build"/quaderrollen_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quaderrollen_"$version"_*.deb)
check "cpack made ${deb##*/}" test -f "$deb"
check "section games" same "$(dpkg-deb -f "$deb" Section)" games
check "dependencies come from the shared libraries" grep -q "libsdl2-2.0-0" <(dpkg-deb -f "$deb" Depends)
root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "quaderrollen-werkzeug --version" \
  same "$("$root/usr/bin/quaderrollen-werkzeug" --version)" "werkzeug (Brinkels Quaderrollen) $version"
check "the package holds what the install does" \
  same "$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)" "$(want_files | sort)"
for program in usr/bin/quaderrollen-werkzeug usr/libexec/quaderrollen/spiel usr/libexec/quaderrollen/setup \
  usr/libexec/quaderrollen/baukasten; do
  check "$program is stripped" grep -q ", stripped" <(file "$root/$program")
done
lintian_out=$(lintian -I --tag-display-limit 0 "$deb" 2>/dev/null || true)
printf '%s\n' "$lintian_out" | sed '/^$/d; s/^/  lintian: /'
check "lintian reports no errors" same "$(printf '%s\n' "$lintian_out" | grep -c '^E:' || true)" 0
check "lintian's warnings are the known one" \
  same "$(printf '%s\n' "$lintian_out" | grep '^W:' || true)" "W: quaderrollen: package-section-games-but-has-usr-bin"
check "lintian -I finds every program hardened" same "$(printf '%s\n' "$lintian_out" | grep hardening || true)" ""
for program in usr/bin/quaderrollen-werkzeug usr/libexec/quaderrollen/spiel; do
  check "$program calls checked string and memory functions" grep -q "_chk@" <(nm -D "$root/$program")
done
for program in usr/bin/quaderrollen-werkzeug usr/libexec/quaderrollen/spiel usr/libexec/quaderrollen/setup; do
  check "$program binds every symbol at start-up" grep -q "BIND_NOW" <(readelf -d "$root/$program")
done

# The same build packed again later gives the same bytes: time stamps come
# from the last commit (or the change log), not from the clock or the files.
cp "$deb" "$scratch/first.deb"
sleep 2
touch "$build"/dist/gz/* "$build"/dist/quaderrollen "$build"/dist/*.xml
(cd "$build" && cpack -G DEB >/dev/null)
check "a second cpack of the same build gives the same bytes" cmp "$scratch/first.deb" "$deb"
package_times() { dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -t --full-time -v | awk '{print $4 " " $5}' | sort -u; }
changelog_time=$(date -u -d "$(sed -n '/^ -- /{s/^ -- .*  //p;q}' dist/changelog)" '+%F %T')
if epoch=$(git log -1 --format=%ct 2>/dev/null); then
  check "the package's files carry the time of the last commit" same "$(package_times)" "$(date -u -d "@$epoch" '+%F %T')"
fi
# As in a source tree without git: a git that fails stands in for none.
mkdir -p "$scratch/no-git"
printf '#!/bin/sh
exit 1
' >"$scratch/no-git/git"
chmod +x "$scratch/no-git/git"
(cd "$build" && PATH=$scratch/no-git:$PATH cpack -G DEB >/dev/null)
check "without git the package's files carry the time of the change log's newest entry" \
  same "$(package_times)" "$changelog_time"
(cd "$build" && SOURCE_DATE_EPOCH=86400 cpack -G DEB >/dev/null)
check "a SOURCE_DATE_EPOCH of the builder's wins" same "$(package_times)" "1970-01-02 00:00:00"
cp "$scratch/first.deb" "$deb"

# A builder's own flags replace the hardening defaults (configured only).
own_flags() {
  CXXFLAGS=-O2 LDFLAGS=-Wl,--as-needed cmake -S . -B "$scratch/own-flags" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DQR_BUILD_BENCH=OFF >/dev/null &&
    ! grep -q -e _FORTIFY_SOURCE -e fstack-protector "$scratch/own-flags/compile_commands.json"
}
check "the Release build's compile commands carry the hardening" \
  grep -q -- "-D_FORTIFY_SOURCE=2 -fstack-protector-strong" "$build/compile_commands.json"
check "a builder's own CXXFLAGS and LDFLAGS replace it" own_flags

echo "== the unpacked launcher with a scratch HOME"
launcher=$root/usr/games/quaderrollen
home=$scratch/home
mkdir -p "$home"
player() {  # player XDG_DATA_HOME COMMAND...
  local xdg=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$xdg" "$@"
}
userdir=$home/.local/share/quaderrollen
check "--where with XDG_DATA_HOME empty" same "$(player '' "$launcher" --where)" "$userdir"
check "--where with XDG_DATA_HOME set" same "$(player "$scratch/xdg" "$launcher" --where)" "$scratch/xdg/quaderrollen"
check "--where with a relative XDG_DATA_HOME" same "$(player "rel/dir" "$launcher" --where)" "$userdir"
check "--where with XDG_DATA_HOME unset" same "$(env -u XDG_DATA_HOME HOME="$home" "$launcher" --where)" "$userdir"
check "--where creates nothing" test ! -e "$userdir"
check "--version" same "$(player '' "$launcher" --version)" "quaderrollen $version"
for option in --setup --edit; do
  check "--help lists $option" grep -q -- "^  $option " <(player '' "$launcher" --help)
done
set +e
err=$(player '' "$launcher" --bogus 2>&1 >/dev/null); status=$?
set -e
check "an unknown option: exit 2" same "$status" 2
check "an unknown option: one line on stderr" same "$err" "quaderrollen: unknown option '--bogus' (try --help)"

before=$(cd "$scratch" && find . -path ./home/.local -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
set +e
printf 0 | player '' "$launcher" --setup >/dev/null 2>&1; status=$?
set -e
check "--setup exits as the setup does (0)" same "$status" 0
check "--setup wrote 22 CR LF 0 CR LF into the game directory" \
  same "$(od -An -c "$userdir/levnum" | tr -s ' ')" " 2 2 \r \n 0 \r \n"
check "the game directory's levnum is a file of its own" test -f "$userdir/levnum" -a ! -L "$userdir/levnum"
check "nothing else changed (the shipped levnum neither)" \
  same "$(cd "$scratch" && find . -path ./home/.local -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)" "$before"
links_ok() {
  for f in "$root"/usr/share/games/quaderrollen/*; do
    name=${f##*/}
    [ "$name" = levnum ] && continue
    [ "$(readlink "$userdir/$name")" = "$f" ] || { echo "  $name: $(readlink "$userdir/$name")"; return 1; }
  done
}
check "every other shipped file is linked" links_ok
check "the game directory holds nothing more" \
  same "$(ls -A "$userdir" | sort)" "$(ls -A "$root/usr/share/games/quaderrollen" | sort)"

# A link whose shipped file has gone, as after an upgrade that moved it.
rm "$userdir/l2"
ln -s "$scratch/gone/l2" "$userdir/l2"
printf 1 | player '' "$launcher" --setup >/dev/null 2>&1
check "a link that leads nowhere is replaced" same "$(readlink "$userdir/l2")" "$root/usr/share/games/quaderrollen/l2"

# A levnum that links to the shipped one would let the setup write through
# it; the launcher puts a copy in its place.
rm "$userdir/levnum"
ln -s "$root/usr/share/games/quaderrollen/levnum" "$userdir/levnum"
player '' "$launcher" --setup </dev/null >/dev/null 2>&1 || true  # no key: the setup writes nothing
check "a levnum linked to the shipped one becomes the player's own file" \
  test -f "$userdir/levnum" -a ! -L "$userdir/levnum"
check "the shipped levnum stays as it was" cmp -s "$root/usr/share/games/quaderrollen/levnum" data/levnum

# The README's advice for level makers, as written, in the game directory.
(cd "$userdir" && "$root/usr/bin/quaderrollen-werkzeug" level show l5 | sed '2s/^#@ /#@$/' > my.txt &&
  "$root/usr/bin/quaderrollen-werkzeug" level make my.txt l5) >/dev/null 2>&1
check "level make puts the player's own l5 in place of the link" test -f "$userdir/l5" -a ! -L "$userdir/l5"
check "the shipped l5 stays as it was" cmp -s "$root/usr/share/games/quaderrollen/l5" data/l5
check "the player's l5 is the made one" same "$("$root/usr/bin/quaderrollen-werkzeug" level show "$userdir/l5")" \
  "$(cat "$userdir/my.txt")"
rm "$userdir/my.txt"

# The player's own level 1 under another spelling: no link l1 is added
# beside it, and it is what the game reads (it is one number short, so the
# game stops on it and says so).
rm "$userdir/l1"
seq 111 | sed 's/.*/2\r/' > "$userdir/L1"

echo "== the game under Xvfb, started by the launcher"
exec 8> "$scratch/display"
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(cat "$scratch/display")
game() {  # game KEYS...: starts the game, sends the keys once the menu shows, waits for its end
  env -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME='' DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    "$launcher" >"$scratch/game.out" 2>"$scratch/game.err" &
  local pid=$!
  local window
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --name "Brinkels Quaderrollen" | head -1)
  sleep 6  # the loading, the title and its jingle
  DISPLAY=$display timeout 5 xdotool windowfocus --sync "$window" >/dev/null
  DISPLAY=$display xdotool key --delay 100 "$@" >/dev/null
  local status=0
  timeout 30 tail --pid="$pid" -f /dev/null || status=124
  wait "$pid" || status=$?
  echo "$status"
}
status=$(game Return)
check "the player's own L1 is the level the game reads: exit 62" same "$status" 62
check "no link l1 was added beside L1" test ! -e "$userdir/l1" -a ! -L "$userdir/l1"
check "stderr names the player's file in the game directory" grep -qxF \
  "spiel: cannot read \"l1\" in $userdir: the file ends before all its numbers are read" "$scratch/game.err"
rm "$userdir/L1"
status=$(game Up Return)
check "the menu shows and works: Ende ends the game with 0" same "$status" 0
check "the game ran in the game directory and left its title line" \
  grep -q "Brinkels QUADERROLLEN - Neufassung" "$scratch/game.out"
check "the next start linked l1 again" same "$(readlink "$userdir/l1")" "$root/usr/share/games/quaderrollen/l1"

echo "== the unpacked launcher under attack and failure"
check "scripts/test-launcher.sh on the unpacked package" scripts/test-launcher.sh "$root"

checks_done test-install
