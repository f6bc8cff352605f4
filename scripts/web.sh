#!/usr/bin/env bash
# The game in the browser. `scripts/web.sh build` builds build/web/ (page,
# JavaScript, WebAssembly and data); `scripts/web.sh` builds it and serves it
# on http://127.0.0.1:8000/ until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-serve}
case "$mode" in
  build | serve) ;;
  *) echo "usage: scripts/web.sh [build|serve]" >&2; exit 2 ;;
esac

# Debian's emcc runs its JavaScript optimizer with the system's acorn.
export NODE_PATH=/usr/share/nodejs
command -v emcmake >/dev/null || { echo "web.sh: emscripten is missing (scripts/deps.sh web installs it)" >&2; exit 1; }

emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF -DQR_BUILD_SDL=OFF >/dev/null
cmake --build build/web-cmake -j"${WEB_JOBS:-$(nproc)}" --target spiel_web

rm -rf build/web
mkdir -p build/web
cp build/web-cmake/apps/spiel.js build/web-cmake/apps/spiel.wasm build/web-cmake/apps/spiel.data build/web/
cp hosts/web/page/index.html hosts/web/page/*.js build/web/
echo "web.sh: built build/web/ ($(du -cb build/web/* | tail -1 | cut -f1) bytes)"

if [ "$mode" = serve ]; then
  echo "web.sh: serving on http://127.0.0.1:8000/ (Ctrl+C ends)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web
fi
