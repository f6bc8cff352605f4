#!/usr/bin/env bash
# The launcher under the conditions a shared or failing system brings: game
# directories planted or opened up by others, a link planted just before
# levnum is written, a full disk at the first start, a read-only directory,
# leftovers of older versions, odd names, and many first starts at once.
# Every start runs the sound setup with no input, which ends at once with
# exit 1 and "Eingabe zu Ende" once the launcher has handed over to it.
# Usage: scripts/test-launcher.sh ROOT   (ROOT holds usr/games/quaderrollen,
# as an unpacked package or a DESTDIR staging does)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checks.sh
root=$(readlink -f "$1")
launcher=$root/usr/games/quaderrollen
shipped=$root/usr/share/games/quaderrollen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The setup as some other user must reach the launcher.
chmod 755 "$scratch"

# start XDG_DATA_HOME [OPTION]: one start of the setup through the launcher,
# with its status, stdout and stderr in $status, $out and $err.
start() {
  set +e
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$1" "$launcher" "${2:---setup}" \
    </dev/null 2>"$scratch/err")
  status=$?
  set -e
  err=$(cat "$scratch/err")
}
handed_over() { [ "$status" = 1 ] && grep -q "Eingabe zu Ende" <<<"$out" && same "$err" ""; }
refused() {  # refused REASON: exit 1 with the one line the launcher gives
  same "$status" 1 && same "$err" "quaderrollen: refusing the game directory $game: $1"
}
nothing_in() { same "$(ls -A "$1")" ""; }
levnum_whole() { cmp -s "$1/levnum" "$shipped/levnum" && [ ! -L "$1/levnum" ]; }
no_temporaries() { same "$(find "$1" -maxdepth 1 -name '.levnum*')" ""; }
# A mount namespace of our own, for a full or read-only file system.
if [ "$(id -u)" = 0 ]; then own_mounts=(unshare -m); else own_mounts=(unshare -rm); fi
"${own_mounts[@]}" true 2>/dev/null || own_mounts=()

echo "== a game directory someone else could have put there"
xdg=$scratch/shared
game=$xdg/quaderrollen
mkdir -p "$xdg" "$scratch/victim-config"
ln -s "$scratch/victim-config" "$game"
start "$xdg"
check "a game directory that is a link is refused" refused "it is a symbolic link"
check "  and nothing is written where it leads" nothing_in "$scratch/victim-config"
rm "$game"
mkdir "$game"
for mode in 777 775 757; do
  chmod "$mode" "$game"
  start "$xdg"
  check "a game directory of mode $mode is refused" refused "others may write to it (chmod go-w)"
done
check "  and nothing is written into it" nothing_in "$game"
chmod 755 "$game"
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$game"
  start "$xdg"
  check "a game directory of another user is refused" refused "it belongs to another user"
  check "  and nothing is written into it" nothing_in "$game"
else
  echo "skip a game directory of another user (only root can make one)"
fi
rm -rf "$game"
touch "$game"
start "$xdg"
check "a file in the game directory's place is refused" refused "it is not a directory"
rm "$game"
umask_start() { (umask 002 && start "$xdg" && handed_over && same "$(stat -c %a "$game")" 755); }
check "with umask 002 the new game directory is not group-writable, and is used" umask_start

echo "== levnum is created without following a link"
# Stands in for another process that plants a link named levnum just before
# the launcher writes it: each file tool, on its first call about levnum,
# plants the link first.
shim=$scratch/shim
mkdir -p "$shim"
for tool in cp cat mv ln install mktemp dd tee; do
  cat >"$shim/$tool" <<'EOF'
#!/bin/sh
PATH=${PATH#*:}
case " $* " in
  *levnum*) [ -e levnum ] || [ -L levnum ] || ln -s "$VICTIM" levnum ;;
esac
exec "${0##*/}" "$@"
EOF
  chmod +x "$shim/$tool"
done
printf 'precious\n' >"$scratch/victim"
set +e
env -u DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$scratch/planted" VICTIM="$scratch/victim" PATH="$shim:$PATH" \
  "$launcher" --setup </dev/null >/dev/null 2>&1
set -e
check "a levnum link planted before the copy is not written through" same "$(cat "$scratch/victim")" precious
check "  nor replaced" same "$(readlink "$scratch/planted/quaderrollen/levnum")" "$scratch/victim"
check "  and no temporary file is left" no_temporaries "$scratch/planted/quaderrollen"

echo "== a full disk at the first start"
if [ ${#own_mounts[@]} -gt 0 ]; then
  full=$scratch/full
  mkdir -p "$full"
  # On a 16 KiB memory file system filled to the last byte, links and
  # empty files can still be made, but no byte can be written.
  "${own_mounts[@]}" bash -c '
    mount -t tmpfs -o size=16k tmpfs "$1" || exit 1
    (cat /dev/zero >"$1/fill") 2>/dev/null
    env -u DISPLAY HOME="$2/home" XDG_DATA_HOME="$1" "$3" --setup </dev/null >/dev/null 2>"$2/full.err"
    echo $? >"$2/full.status"
    ls -A "$1/quaderrollen" >"$2/full.ls"
    rm "$1/fill"
    env -u DISPLAY HOME="$2/home" XDG_DATA_HOME="$1" "$3" --setup </dev/null >/dev/null 2>&1
    cat "$1/quaderrollen/levnum" >"$2/full.levnum"
    ls -A "$1/quaderrollen" >"$2/full.ls2"' - "$full" "$scratch" "$launcher"
  check "the start ends with exit 1" same "$(cat "$scratch/full.status")" 1
  check "  saying why" same "$(cat "$scratch/full.err")" \
    "quaderrollen: cannot copy levnum into $full/quaderrollen: No space left on device"
  check "  and leaves no levnum, empty or not, and no temporary file" \
    same "$(grep -ci levnum "$scratch/full.ls" || true)" 0
  check "once there is room, the next start copies levnum whole" cmp -s "$scratch/full.levnum" "$shipped/levnum"
  check "  and leaves no temporary file" same "$(grep -c '^\.' "$scratch/full.ls2" || true)" 0
else
  check "unshare can make a mount namespace here (for the full disk)" false
fi

echo "== the player's own levnum, empty or broken"
own=$scratch/own
start "$own"
for content in '' 'x' '22'; do
  printf '%s' "$content" >"$own/quaderrollen/levnum"
  set +e
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 HOME="$scratch/home" XDG_DATA_HOME="$own" "$launcher" \
    2>&1 >/dev/null | head -1)
  set -e
  case $content in '') problem="is empty" ;; *) problem="does not hold the two settings" ;; esac
  check "a levnum of '$content' is reported with the way out" same "$err" \
    "quaderrollen: levnum in $own/quaderrollen $problem; \"quaderrollen --setup\" writes it anew"
  check "  and left as the player's file" same "$(cat "$own/quaderrollen/levnum")" "$content"
done
printf '22\r\n0\r\n' >"$own/quaderrollen/levnum"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 HOME="$scratch/home" XDG_DATA_HOME="$own" "$launcher" \
  2>&1 >/dev/null || true)
check "a good levnum draws no word from the launcher" same "$(grep '^quaderrollen:' <<<"$err" || true)" ""

echo "== --edit starts the level editor"
# A stand-in editor in a copy of the install tells where it ran, with what,
# and ends with a status of its own.
edit_root=$scratch/edit-root
mkdir -p "$edit_root"
cp -a "$root/usr" "$edit_root/"
cat >"$edit_root/usr/libexec/quaderrollen/baukasten" <<'EOF'
#!/bin/sh
printf '%s\n' "$PWD" "$@" >"$EDIT_REPORT"
exit 7
EOF
xdg=$scratch/edit
set +e
env -u DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$xdg" EDIT_REPORT="$scratch/edit.report" \
  "$edit_root/usr/games/quaderrollen" --edit </dev/null >/dev/null 2>&1
status=$?
set -e
check "the editor runs in the game directory, told it comes from the launcher" \
  same "$(cat "$scratch/edit.report")" "$xdg/quaderrollen
--from-launcher"
check "  and the launcher ends with its exit status" same "$status" 7
check "  in a game directory filled as for the game" levnum_whole "$xdg/quaderrollen"
ln -s "$scratch/victim-config" "$scratch/edit-link"
mkdir -p "$scratch/edit-link-xdg"
ln -s "$scratch/victim-config" "$scratch/edit-link-xdg/quaderrollen"
set +e
err=$(env -u DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$scratch/edit-link-xdg" EDIT_REPORT="$scratch/edit.report2" \
  "$edit_root/usr/games/quaderrollen" --edit 2>&1 </dev/null)
status=$?
set -e
check "a game directory that is a link is refused for the editor too" same "$status:$err" \
  "1:quaderrollen: refusing the game directory $scratch/edit-link-xdg/quaderrollen: it is a symbolic link"
check "  and the editor does not start" test ! -e "$scratch/edit.report2"
# The real editor takes --from-launcher: without a display it gets as far as
# the window and ends as it does when started by hand.
set +e
direct=$(cd "$xdg/quaderrollen" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/libexec/quaderrollen/baukasten" 2>&1 </dev/null)
direct_status=$?
start "$xdg" --edit
set -e
check "the installed editor ends through the launcher as by hand" same "$status:$err" "$direct_status:$direct"
check "  on the window, not on its options" grep -q "display" <<<"$err"

echo "== the level count in levnum follows the levels present"
# bytes FILE: the file's bytes, with CR and LF spelled out as od does.
bytes() { od -An -c "$1" | tr -s ' ' | sed 's/^ //; s/ $//'; }
# raised N SETTINGS LEVELS WANT: a game directory whose levnum holds
# SETTINGS (a printf format) and the player's own LEVELS (NAME@ a link to the
# shipped l1, NAME! a link that leads nowhere); after one more start levnum
# must hold the bytes WANT and be a file of its own.
raised() {
  local xdg=$scratch/raise/$1 settings=$2 levels=$3 want=$4 level
  start "$xdg"
  local dir=$xdg/quaderrollen
  # shellcheck disable=SC2059 # the settings are a format, for CR and LF
  printf "$settings" >"$dir/levnum"
  for level in $levels; do
    case $level in
      *@) ln -s "$shipped/l1" "$dir/${level%@}" ;;
      *!) ln -s "$scratch/nowhere/${level%!}" "$dir/${level%!}" ;;
      *) cp "$shipped/l1" "$dir/$level" ;;
    esac
  done
  start "$xdg"
  handed_over && same "$(bytes "$dir/levnum")" "$want" && test ! -L "$dir/levnum" && no_temporaries "$dir"
}
case_number=0
while IFS='|' read -r what settings levels want; do
  case_number=$((case_number + 1))
  check "levnum: $what" raised "$case_number" "$settings" "$levels" "$want"
done <<'EOF'
own l23 and l24 raise 22 to 24|22\r\n1\r\n|l23 l24|2 4 \r \n 1 \r \n
a gap (l23, l25) raises 22 to 23|22\r\n1\r\n|l23 l25|2 3 \r \n 1 \r \n
links and the other spelling count (L23, l24 links)|22\r\n1\r\n|L23@ l24@|2 4 \r \n 1 \r \n
a link that leads nowhere is no level|22\r\n1\r\n|l23 l24!|2 3 \r \n 1 \r \n
never lowered: 30 stays with l23|30\r\n1\r\n|l23|3 0 \r \n 1 \r \n
the sound setting is kept, in the setup's bytes|22,0|l23 l24|2 4 \r \n 0 \r \n
the setting's own text is kept|22\r\n 01 \r\n|l23|2 3 \r \n 0 1 \r \n
no level past the count: not a byte changes|22, 0|l22|2 2 , 0
a count that is no whole number is left alone|22.0\r\n1\r\n|l23|2 2 . 0 \r \n 1 \r \n
EOF
# A levnum that is a link (the player's own, or one planted by someone) is
# neither written through nor replaced.
xdg=$scratch/raise/link
start "$xdg"
printf '22\r\n1\r\n' >"$scratch/raise/victim"
rm "$xdg/quaderrollen/levnum"
ln -s "$scratch/raise/victim" "$xdg/quaderrollen/levnum"
cp "$shipped/l1" "$xdg/quaderrollen/l23"
start "$xdg"
check "a levnum link is not written through" same "$(bytes "$scratch/raise/victim")" '2 2 \r \n 1 \r \n'
check "  nor replaced" same "$(readlink "$xdg/quaderrollen/levnum")" "$scratch/raise/victim"
check "  and the start goes on" handed_over
# Two spellings: the game reads the all-lower-case one, and so is it raised.
xdg=$scratch/raise/spellings
start "$xdg"
printf '22\r\n0\r\n' >"$xdg/quaderrollen/LEVNUM"
cp "$shipped/l1" "$xdg/quaderrollen/l23"
start "$xdg"
check "of levnum and LEVNUM the one the game reads is raised" \
  same "$(bytes "$xdg/quaderrollen/levnum"):$(bytes "$xdg/quaderrollen/LEVNUM")" \
  '2 3 \r \n 1 \r \n:2 2 \r \n 0 \r \n'

# On a full disk the count stays as it was, whole, and the start goes on.
if [ ${#own_mounts[@]} -gt 0 ]; then
  full=$scratch/raise/full
  mkdir -p "$full"
  "${own_mounts[@]}" bash -c '
    mount -t tmpfs -o size=16k tmpfs "$1" || exit 1
    env -u DISPLAY HOME="$2/home" XDG_DATA_HOME="$1" "$3" --setup </dev/null >/dev/null 2>&1
    ln -s l1 "$1/quaderrollen/l23"
    (cat /dev/zero >"$1/fill") 2>/dev/null
    env -u DISPLAY HOME="$2/home" XDG_DATA_HOME="$1" "$3" --setup </dev/null >"$2/raise-full.out" 2>"$2/raise-full.err"
    cp "$1/quaderrollen/levnum" "$2/raise-full.levnum"
    ls -A "$1/quaderrollen" >"$2/raise-full.ls"' - "$full" "$scratch" "$launcher"
  check "on a full disk levnum keeps its count, whole" cmp -s "$scratch/raise-full.levnum" "$shipped/levnum"
  check "  the launcher says so" same "$(cat "$scratch/raise-full.err")" \
    "quaderrollen: cannot raise the level count in $full/quaderrollen/levnum to 23: No space left on device"
  check "  and the start goes on" grep -q "Eingabe zu Ende" "$scratch/raise-full.out"
  check "  leaving no temporary file" same "$(grep -c '^\.' "$scratch/raise-full.ls" || true)" 0
else
  check "unshare can make a mount namespace here (for the full disk)" false
fi

echo "== what older versions and the player left"
old=$scratch/old
start "$old"
dir=$old/quaderrollen
ln -s "$shipped/dropped" "$dir/dropped"                               # shipped once, dropped since
ln -s /opt/games/share/games/quaderrollen/l23 "$dir/l23"              # an older install elsewhere
ln -s "$scratch/nowhere/mine" "$dir/mine"                              # the player's, leading nowhere
ln -s "$scratch/victim" "$dir/foreign"                                 # the player's, leading to a file
printf 'my notes\n' >"$dir/notes"
mkdir "$dir/sub"
start "$old"
check "the start goes on" handed_over
check "a link to a file no longer shipped is removed" test ! -L "$dir/dropped"
check "a link into an older install's files is removed" test ! -L "$dir/l23"
check "the player's dangling link stays" same "$(readlink "$dir/mine")" "$scratch/nowhere/mine"
check "the player's link elsewhere stays" same "$(readlink "$dir/foreign")" "$scratch/victim"
check "the player's file and directory stay" test -f "$dir/notes" -a -d "$dir/sub"

echo "== names with a line feed"
rm "$dir/mauer" "$dir/l3"
printf 'x\n' >"$dir/notes
mauer"
printf 'x\n' >"$dir/l3
"
start "$old"
check "a name with a line feed does not hide a shipped file" \
  same "$(readlink "$dir/mauer"):$(readlink "$dir/l3")" "$shipped/mauer:$shipped/l3"
check "  and stays" test -f "$dir/notes
mauer" -a -f "$dir/l3
"

echo "== a read-only game directory with a link missing"
if [ ${#own_mounts[@]} -gt 0 ]; then
  rm "$dir/l7"
  "${own_mounts[@]}" bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
    env -u DISPLAY HOME="$2/home" XDG_DATA_HOME="$3" "$4" --setup </dev/null >/dev/null 2>"$2/ro.err"
    echo $? >"$2/ro.status"' - "$dir" "$scratch" "$old" "$launcher"
  check "the start ends with exit 1" same "$(cat "$scratch/ro.status")" 1
  check "  and says why" same "$(cat "$scratch/ro.err")" "quaderrollen: cannot link l7 in $dir: Read-only file system"
else
  check "unshare can make a mount namespace here (for the read-only directory)" false
fi

echo "== first starts two at a time"
# pair N: two first starts on a new directory at once; one line for each
# thing that went wrong.
pair() {
  local xdg=$scratch/pairs/$1 side
  for side in a b; do
    env -u DISPLAY HOME="$scratch/home" XDG_DATA_HOME="$xdg" "$launcher" --setup </dev/null \
      >"$xdg.$side.out" 2>"$xdg.$side.err" &
  done
  wait
  for side in a b; do
    sed "s/^/pair $1: /" "$xdg.$side.err"
    grep -q "Eingabe zu Ende" "$xdg.$side.out" || echo "pair $1: the setup did not start"
  done
  levnum_whole "$xdg/quaderrollen" || echo "pair $1: levnum is not the shipped one"
  no_temporaries "$xdg/quaderrollen" >/dev/null || echo "pair $1: a temporary file is left"
  [ "$(find "$xdg/quaderrollen" -mindepth 1 | wc -l)" = "$(find "$shipped" -mindepth 1 | wc -l)" ] ||
    echo "pair $1: the game directory is not complete"
  rm -rf "$xdg" "$xdg".*
}
pairs=${QR_LAUNCHER_PAIRS:-200}
mkdir -p "$scratch/pairs" "$scratch/reports"
# Four pairs side by side, each on a directory of its own.
for i in $(seq "$pairs"); do
  pair "$i" >"$scratch/reports/$i" &
  [ $((i % 4)) != 0 ] || wait
done
wait
cat "$scratch"/reports/* >"$scratch/pairs.report"
head -6 "$scratch/pairs.report" | sed 's/^/  /'
check "$pairs pairs of first starts on new directories all start and fill them" \
  same "$(wc -l <"$scratch/pairs.report")" 0

checks_done test-launcher
