#!/usr/bin/env bash
# The tree's guardrails that need no build: include directions between the
# folders (with the checker's own tests) and the committed formatting.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v python3 >/dev/null || need+=(python3)
command -v clang-format >/dev/null || need+=(clang-format)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # The same lock as the cross stages take, when the stages run side by side.
  $SUDO flock /tmp/apt.lock apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

python3 scripts/test-check-layers.py
python3 scripts/check_layers.py

# Every C++ file the repository holds; a tree without git falls back to find.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' '*.hpp' '*.cc' | xargs -0 clang-format --dry-run --Werror
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
fi
echo "layers and formatting: clean"
