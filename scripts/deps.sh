#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/deps.sh [play|test|web]   (test adds what the test suites use, web the browser build)
set -euo pipefail
want=(build-essential cmake pkg-config libsdl2-dev libpng-dev libcli11-dev)
if [ "${1:-play}" = test ]; then
  want+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-tidy clang-format libclang-rt-14-dev python3
         xvfb xdotool x11-utils imagemagick tmux util-linux openbox
         lintian desktop-file-utils appstream man-db bsdextrautils dpkg-dev fakeroot file
         libxdamage-dev libxtst-dev)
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
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
