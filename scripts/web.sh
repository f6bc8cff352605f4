#!/usr/bin/env bash
# The game and the level editor in the browser (one module, the editor
# started with --edit). `scripts/web.sh build` builds build/web/ (page,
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
cp hosts/web/page/index.html hosts/web/page/*.js hosts/web/page/manifest.webmanifest build/web/
mkdir -p build/web/icons
cp dist/icons/192x192.png dist/icons/512x512.png build/web/icons/

# The build, named by a hash of its files: the page asks for every file with
# it in the address, and the service worker (offline.js) keeps the files of
# one build together in a cache of that name.
build=$(cd build/web && find . -type f ! -name offline.js | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-16)
versioned=()
for f in spiel.js spiel.wasm spiel.data $(cd build/web && ls ./*.js | sed 's|^\./||' | grep -v -x -e spiel.js -e offline.js); do
  versioned+=("\"$f?v=$build\"")
done
files=$(IFS=,; echo "\"index.html\",\"manifest.webmanifest\",\"icons/192x192.png\",\"icons/512x512.png\",${versioned[*]}")
sed -i -e "s|@BUILD@|$build|" -e "s|\[@FILES@\]|[$files]|" build/web/offline.js
sed -i -e "s|<script src=\"\([a-z_]*\.js\)\"|<script src=\"\1?v=$build\"|" \
  -e "s|<meta name=\"quaderrollen-build\" content=\"\"|<meta name=\"quaderrollen-build\" content=\"$build\"|" \
  build/web/index.html

# Precompressed copies for a static server that serves them in place of the
# file (nginx's gzip_static and brotli_static, Apache's MultiViews or
# rewrite rules): the large files, where the tools are there.
for f in spiel.js spiel.wasm spiel.data; do
  gzip -9 -n -k build/web/$f
  if command -v brotli >/dev/null; then brotli -q 11 -k build/web/$f; fi
done
echo "web.sh: built build/web/ (build $build, $(du -cb build/web/*.html build/web/*.js build/web/spiel.wasm build/web/spiel.data | tail -1 | cut -f1) bytes the page loads)"

if [ "$mode" = serve ]; then
  echo "web.sh: serving on http://127.0.0.1:8000/ (Ctrl+C ends)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web
fi
