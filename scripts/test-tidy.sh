#!/usr/bin/env bash
# clang-tidy with the committed .clang-tidy over every project source file in
# the clang build's compile_commands.json (configuring that build if need be;
# nothing has to be built), and over the files only emcc builds, from the web
# build's compile commands. Fails on any warning.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QR_JOBS:-$(nproc)}
[ -f build/clang/compile_commands.json ] || scripts/test-clang.sh configure

runner=run-clang-tidy-14
command -v "$runner" >/dev/null || runner=run-clang-tidy
tidy=clang-tidy-14
command -v "$tidy" >/dev/null || tidy=clang-tidy

# Only the project's own folders; the build tree's generated files stay out.
files="^$PWD/(apps|bench|editor|game|hosts|media|setup|tests|tools)/"
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p build/clang -j "$jobs" -quiet "$files" \
  >build/clang/tidy.log 2>&1 && status=0 || status=$?
# The runner echoes each command line; what clang-tidy said is the rest.
if [ "$status" != 0 ] || grep -qE '(warning|error):' build/clang/tidy.log; then
  sed 's/\x1b\[[0-9;]*m//g' build/clang/tidy.log |
    grep -vE '^(\S*clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Suppressed [0-9]+ warnings|Use -header-filter)' \
    >&2 || true
  echo "clang-tidy: warnings (above)" >&2
  exit 1
fi

# The web host and the web page's main are built by emcc only, so they are in
# no native build's compile commands: the web build's are taken for them,
# with emcc's own target flags (wasm32, its C++ library and headers) in front.
web=build/web-tidy
if command -v emcmake >/dev/null; then
  export NODE_PATH=/usr/share/nodejs
  mkdir -p "$web"
  emcmake cmake -S . -B "$web" -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF -DQR_BUILD_SDL=OFF \
    >"$web/configure.log" 2>&1 || { cat "$web/configure.log" >&2; exit 1; }
  mkdir -p "$web/emcc-only"
  python3 - "$web" "$(command -v "$tidy" | sed 's/clang-tidy/clang++/')" "$(em++ --cflags)" <<'EOF'
import json, shlex, sys
web, compiler, cflags = sys.argv[1:]
native = {e["file"] for e in json.load(open("build/clang/compile_commands.json"))}
entries = []
for e in json.load(open(f"{web}/compile_commands.json")):
    if e["file"] in native or not any(f"/{d}/web" in e["file"] for d in ("hosts", "apps")):
        continue
    args = [compiler] + shlex.split(cflags) + shlex.split(e["command"])[1:]
    entries.append({"directory": e["directory"], "file": e["file"], "command": shlex.join(args)})
json.dump(entries, open(f"{web}/emcc-only/compile_commands.json", "w"), indent=1)
EOF
  "$runner" -clang-tidy-binary "$(command -v "$tidy")" -p "$web/emcc-only" -j "$jobs" -quiet \
    >"$web/tidy.log" 2>&1 && status=0 || status=$?
  if [ "$status" != 0 ] || grep -qE '(warning|error):' "$web/tidy.log"; then
    sed 's/\x1b\[[0-9;]*m//g' "$web/tidy.log" >&2
    echo "clang-tidy: warnings in the web-only files (above)" >&2
    exit 1
  fi
fi
echo "clang-tidy: clean"
