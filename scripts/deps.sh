#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/deps.sh [play|test|web]   (test adds what the test suites use, web the browser build)
#
# This is the only script that installs anything: the test stages run without
# a terminal, so a user whose sudo asks for a password is asked here, once,
# before they start. What apt says goes to build/logs/deps.log and is shown
# only if the install fails.
set -euo pipefail
cd "$(dirname "$0")/.."
want=(build-essential cmake pkg-config libsdl2-dev libpng-dev libcli11-dev)
if [ "${1:-play}" = test ]; then
  want+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-tidy clang-format libclang-rt-14-dev python3
         xvfb xdotool x11-utils imagemagick tmux util-linux openbox
         lintian desktop-file-utils appstream man-db bsdextrautils dpkg-dev fakeroot file
         libxdamage-dev libxtst-dev console-setup-linux)
  # The cross stages: compilers, the emulator, and apt to fetch the target's
  # packages into the build tree (scripts/cross-test.sh).
  want+=(g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user apt)
fi
if [ "${1:-play}" = test ] || [ "${1:-play}" = web ]; then
  # The web version and its browser tests; by command, since node and npm
  # may come from outside Debian.
  command -v emcc >/dev/null || want+=(emscripten)
  command -v node >/dev/null || want+=(nodejs)
  command -v npm >/dev/null || want+=(npm)
  command -v chromium >/dev/null || want+=(chromium)
  # The precompressed copies of build/web/.
  want+=(brotli)
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

mkdir -p build/logs
log=build/logs/deps.log
echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (apt's output: $log)"
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
# sudo drops the environment, so the front end is set behind it; another apt
# at work on the machine is waited for rather than failed on.
apt=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update -qq && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1
then
  cat "$log" >&2
  echo "deps.sh: installing failed (apt's output above, also in $log)" >&2
  exit 1
fi
