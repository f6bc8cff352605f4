#!/usr/bin/env bash
# Cross build for ARCH (aarch64 or s390x) with Debian's cross compiler, and
# the test suite run under qemu-user:
#
#   scripts/cross-test.sh aarch64
#   scripts/cross-test.sh s390x
#
# Builds into build/ARCH/ and leaves build/ARCH/run, which runs one program of
# that build through qemu with its arguments and current directory:
#   build/aarch64/run build/aarch64/tools/werkzeug numbers l1
#
# The target's libraries (libpng, zlib, GoogleTest, and for aarch64 SDL2 with
# everything it links) are Debian's packages for that architecture, fetched
# from the mirror and unpacked into build/ARCH/sysroot rather than installed,
# so the build machine's own packages stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
case "$arch" in
  aarch64) triple=aarch64-linux-gnu debarch=arm64 sdl=ON ;;
  s390x) triple=s390x-linux-gnu debarch=s390x sdl=OFF ;;
  *) echo "usage: $0 aarch64|s390x" >&2; exit 2 ;;
esac
build=build/$arch
sysroot=$PWD/$build/sysroot
jobs=${QR_JOBS:-$(nproc)}  # the test stages share the cores out

# Tests left out, each with its reason. Everything else runs, the desktop
# host's suites under Xvfb included (aarch64 builds spiel).
case "$arch" in
  aarch64)
    skipped=(
      # Each also draws through SDL's renderer, which loads the target's
      # software OpenGL (an LLVM JIT) inside the emulator: no window appears
      # within the tests' 20 s. The other tests of the desktop host and of
      # spiel's window run under qemu.
      'SpielWindow\.PlaysLikeTheHeadlessRunnerAndEndsWithTheTitleLine'
      'SpielWindow\.EndsAtOnceOnSignalsCtrlBreakAndClose'
      'SpielWindow\.F11AndAltEnterToggleFullscreenAndBack'
    ) ;;
  s390x)
    # No SDL host for s390x: the sdl_*_test suites are not built, and these
    # two start spiel in an X server.
    skipped=('SpielFileProblem\.' 'SpielWindowIdentity\.') ;;
esac

apt_locked() { flock /tmp/apt.lock "$@"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Build machine: the cross compiler, qemu-user and the target C library.
want=(g++-"$triple" qemu-user cmake make pkg-config)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt_locked apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt_locked apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Target packages, unpacked once; the stamp names what was unpacked.
# libc-bin for the target's locale data (C.UTF-8).
packages=(libpng-dev libpng16-16 zlib1g-dev zlib1g libgtest-dev libgmock-dev libc-bin)
if ! dpkg --print-foreign-architectures | grep -qx "$debarch"; then
  as_root apt_locked dpkg --add-architecture "$debarch"
  as_root apt_locked apt-get update -qq
fi
if [ "$sdl" = ON ]; then
  # Everything SDL2's development package pulls in for the target, as apt
  # would install it; the C library and the compiler's runtime come with the
  # cross compiler instead.
  mapfile -t closure < <(apt_locked apt-get install -s --no-install-recommends "libsdl2-dev:$debarch" 2>/dev/null |
    awk -v a=":$debarch" '$1 == "Inst" && index($2, a) { sub(a, "", $2); print $2 }')
  [ ${#closure[@]} -gt 0 ] || { echo "cannot resolve libsdl2-dev:$debarch" >&2; exit 1; }
  packages+=("${closure[@]}")
fi
toolchain_own=" libc6 libc6-dev linux-libc-dev libgcc-s1 libstdc++6 gcc-12-base libcrypt1 libcrypt-dev "
targets=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  [[ $toolchain_own == *" $p "* ]] || targets+=("$p:$debarch")
done
targets+=(libcli11-dev)  # headers only, for every architecture
# Xlib's headers include X11's protocol headers, an architecture-independent
# package that apt leaves out of the list above when the build machine has it.
[ "$sdl" = ON ] && targets+=(x11proto-dev)
stamp="$sysroot/.unpacked"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${targets[*]}" ]; then
  rm -rf "$sysroot" "$build/debs"
  mkdir -p "$sysroot" "$build/debs"
  # An old package list may name versions the mirror no longer has.
  if ! (cd "$build/debs" && apt_locked apt-get download -q "${targets[@]}" >/dev/null 2>download.log); then
    as_root apt_locked apt-get update -qq
    (cd "$build/debs" && apt_locked apt-get download -q "${targets[@]}" >/dev/null)
  fi
  for deb in "$build"/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  printf '%s' "${targets[*]}" >"$stamp"
fi

export QR_CROSS_SYSROOT=$sysroot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$triple.cmake" -DQR_CROSS_SYSROOT="$sysroot" \
  -DQR_BUILD_BENCH=OFF -DQR_BUILD_SDL="$sdl" >/dev/null
cmake --build "$build" -j"$jobs"

exclude=$(IFS='|'; echo "${skipped[*]}")
ctest --test-dir "$build" -j"$jobs" --output-on-failure -E "$exclude"
