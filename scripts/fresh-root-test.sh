#!/usr/bin/env bash
# The README's two commands on a fresh minimal Debian 12, as a new user
# types them into a fresh clone:
#
#   scripts/fresh-root-test.sh [root|user]...   (default: root, then user)
#
#   root   as root, with the checkout under /root (a 0700 home)
#   user   as a user who may use sudo with a password, at a terminal: the
#          session runs in a pseudo-terminal (script -qc) and the password
#          is typed each time sudo asks; more than one prompt fails the run
#
# Each run makes its own root with mmdebstrap (the base system, git and sudo,
# from Debian's archive) in build/fresh-root/WHO/, mounts /proc, /sys, /dev,
# /dev/pts and /dev/shm in it in a mount namespace of this script's own (so
# nothing stays mounted when it ends), makes it that namespace's root, clones the repository's committed
# HEAD into the home directory and runs ./scripts/play.sh, then
# ./scripts/test.sh. The game started by play.sh waits for a player: it runs
# on SDL's offscreen video driver with no sound, and once it has been up for
# 5 s SIGTERM ends it, which it answers with exit status 143.
#
# Needs root on this machine. Environment: QR_STAGES and QR_JOBS pass on to
# the test command, and so does CI; QR_FRESH_NICE (default 10) is the
# niceness of the runs. What each run printed is in build/fresh-root/WHO.log
# and the stage logs under build/fresh-root/WHO/<home>/quaderrollen/build/logs/.
set -euo pipefail

# All in one function, read whole before it runs: a run takes long, and
# bash reads a script as it goes.
main() {
cd "$(dirname "$0")/.."
repo=$PWD
work=$repo/build/fresh-root
mirror=${QR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${QR_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}

if [ "${1:-}" = --inside ]; then
  # In the private mount namespace: the root's mounts, then the session.
  who=$2 root=$3 command=$4
  # A real machine's root is a mount point; unshare and mount need it to be.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  # Downloaded packages are kept between runs, to spare the mirror.
  mount --bind "$work/apt-archives" "$root/var/cache/apt/archives"
  # The new root becomes the namespace's root rather than a chroot: the
  # kernel lets no chrooted process make a user namespace, which the tests
  # run as a user need (unshare -r).
  cd "$root"
  mkdir -p .old-root
  pivot_root . .old-root
  umount -l /.old-root
  rmdir /.old-root
  exec /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=xterm-256color ${QR_STAGES:+QR_STAGES=$QR_STAGES} ${QR_JOBS:+QR_JOBS=$QR_JOBS} ${CI:+CI=$CI} \
    ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=/etc/ssl/fresh-root-extra-ca.crt} \
    /bin/bash -c "$command"
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-root-test.sh: needs root (mmdebstrap, mount, chroot)" >&2; exit 2; }
if ! command -v mmdebstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    mmdebstrap >/dev/null
fi
whos=("$@")
[ ${#whos[@]} -gt 0 ] || whos=(root user)
mkdir -p "$work/apt-archives/partial"
niceness=${QR_FRESH_NICE:-10}

# The README's two commands, run from the checkout given as $1.
read -r -d '' readme_commands <<'EOF' || true
#!/bin/bash
set -u
cd "$1"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./scripts/play.sh &
pid=$!
spiel=$PWD/build/play/apps/spiel
until [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$spiel" ]; do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
sleep 5
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "fresh root: play.sh ended with status $status (143: the game ran until SIGTERM)"
[ "$status" -eq 143 ] || exit 1
./scripts/test.sh
status=$?
echo "fresh root: test.sh ended with status $status"
exit "$status"
EOF

overall=0
for who in "${whos[@]}"; do
  case "$who" in
    root) user=root home=/root ;;
    user) user=spieler home=/home/spieler ;;
    *) echo "usage: $0 [root|user]..." >&2; exit 2 ;;
  esac
  root=$work/$who
  log=$work/$who.log
  # A root left by an earlier run: its mounts ended with that run's namespace.
  rm -rf --one-file-system "$root"
  echo "fresh root ($who): making $root (log: $log)"
  # The archive as Debian's installer sets it up: the release, its updates
  # and its security fixes.
  if ! mmdebstrap --variant=minbase --include=git,sudo bookworm "$root" "deb $mirror bookworm main" \
    "deb $mirror bookworm-updates main" "deb $security bookworm-security main" >"$log" 2>&1; then
    tail -20 "$log" >&2
    exit 1
  fi
  # The installer writes these two; mmdebstrap leaves them to the machine.
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' "$(hostname)" \
    >"$root/etc/hosts"
  hostname >"$root/etc/hostname"
  # A network that reaches the npm registry only through a proxy with a
  # certificate authority of its own: node on this machine is told of it,
  # and so is node in the root.
  if [ -n "${NODE_EXTRA_CA_CERTS:-}" ]; then
    mkdir -p "$root/etc/ssl"
    cp "$NODE_EXTRA_CA_CERTS" "$root/etc/ssl/fresh-root-extra-ca.crt"
  fi
  printf '%s\n' "$readme_commands" >"$root/usr/local/bin/readme-commands"
  chmod 755 "$root/usr/local/bin/readme-commands"
  if [ "$who" = user ]; then
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
    chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$user"
    printf '%s:%s\n' "$user" "$password" | chroot "$root" chpasswd
  fi
  git clone --quiet "$repo" "$root$home/quaderrollen"
  chown -R --reference="$root$home" "$root$home/quaderrollen"
  start=$SECONDS
  if [ "$who" = root ]; then
    set +e
    nice -n "$niceness" unshare --mount --propagation private "$repo/scripts/fresh-root-test.sh" --inside "$who" "$root" \
      "cd /root && readme-commands /root/quaderrollen" >>"$log" 2>&1 </dev/null
    status=$?
    set -e
  else
    typescript=$root/$home/typescript
    : >"$typescript"
    chown --reference="$root$home" "$typescript"
    # The terminal's input: held open here, so the session never reads an
    # end of file, and written to once for each password prompt.
    keys=$work/$who.keys
    rm -f "$keys"
    mkfifo "$keys"
    exec 3<>"$keys"
    session="cd $home && exec runuser -u $user -- env HOME=$home USER=$user LOGNAME=$user"
    session+=" script -qfec 'cd ~ && readme-commands $home/quaderrollen' $home/typescript"
    nice -n "$niceness" unshare --mount --propagation private "$repo/scripts/fresh-root-test.sh" --inside "$who" "$root" "$session" \
      <&3 >>"$log" 2>&1 &
    pid=$!
    prompts=0
    while kill -0 "$pid" 2>/dev/null; do
      seen=$(grep -c 'password for' "$typescript" || true)
      if [ "$seen" -gt "$prompts" ]; then
        printf '%s\n' "$password" >&3
        prompts=$seen
      fi
      sleep 1
    done
    set +e
    wait "$pid"
    status=$?
    set -e
    exec 3>&-
    rm -f "$keys"
    cat "$typescript" >>"$log"
    echo "fresh root ($who): sudo asked for the password $prompts time(s)" | tee -a "$log"
    [ "$prompts" -eq 1 ] || status=1
  fi
  took=$((SECONDS - start))
  # The test command's own summary, from its first stage line on.
  sed -n '/^[0-9]* stages, /,$p' "$log" | sed "s/^/  $who| /"
  echo "fresh root ($who): exit $status in $took s (log: $log)"
  [ "$status" -eq 0 ] || overall=1
done
exit $overall
}

main "$@"
