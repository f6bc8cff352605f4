#!/usr/bin/env bash
# The desktop host side by side with a small peer game (xsok) under one
# private Xvfb: builds the benchmark in a Release tree, installs what it
# needs if missing (not part of the test command), and prints the table.
# Usage: bench/desktop_peer.sh [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
[ -x /usr/games/xsok ] || need+=(xsok)
for p in xvfb openbox libxdamage-dev libxtst-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
# The benchmarks follow BUILD_TESTING; a tree configured without it gets it.
cmake --preset release >/dev/null
cmake --build build/rel -j"$(nproc)" --target desktop_peer spiel
exec build/rel/bench/desktop_peer "$@"
