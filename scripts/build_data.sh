#!/usr/bin/env bash
# Rebuilds every data file of the game from its source:
#   art/NAME.png          -> NAME  (the ten pictures, padded to what the game reads)
#   art/levels/lN.txt     -> lN    (levels drawn as text)
#   levnum                -> 22 levels, sound on
# Usage: scripts/build_data.sh [OUTDIR [WERKZEUG]]   (default: data/, and a
# werkzeug built in build/data). The picture sources themselves are drawn by
# tools/artgen/artgen.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/data}
werkzeug=${2:-}
if [ -z "$werkzeug" ]; then
  cmake -S "$root" -B "$root/build/data" -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF -DQR_BUILD_SDL=OFF >/dev/null
  cmake --build "$root/build/data" -j4 --target werkzeug >/dev/null
  werkzeug=$root/build/data/tools/werkzeug
fi
mkdir -p "$out"

# Values each picture file holds: a tile 501, a full screen 17501, the bar 6001.
for name in mauer item boden weser kiste abstp; do
  "$werkzeug" picture make "$root/art/$name.png" "$out/$name" --count 501
done
for name in logx menu winner; do
  "$werkzeug" picture make "$root/art/$name.png" "$out/$name" --count 17501
done
"$werkzeug" picture make "$root/art/bar.png" "$out/bar" --count 6001

for drawing in "$root"/art/levels/l*.txt; do
  "$werkzeug" level make "$drawing" "$out/$(basename "$drawing" .txt)"
done

printf '22\r\n1\r\n' >"$out/levnum"
