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

# Build machine: the cross compiler and qemu-user, which scripts/deps.sh test
# installs before the stages start (this stage has no terminal to ask for a
# password on).
for tool in "$triple-g++" "qemu-$arch"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh test" >&2; exit 1; }
done

# The target's packages come through an apt of this build's own: its package
# lists, its cache and an empty list of installed packages live in
# build/ARCH/apt, so the machine's apt stays as it was (no foreign
# architecture added, no lists fetched for it) and no root is needed.
apt_dir=$PWD/$build/apt
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" \
  "$apt_dir/preferences.d"
# The machine's own Debian 12 mirrors (a local mirror or proxy, say), else
# Debian's.
mapfile -t sources < <(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
  awk '$2 ~ /^bookworm(-updates|-security)?$/' | sort -u)
[ ${#sources[@]} -gt 0 ] || sources=("http://deb.debian.org/debian bookworm"
  "http://deb.debian.org/debian bookworm-updates" "http://deb.debian.org/debian-security bookworm-security")
for source in "${sources[@]}"; do
  echo "deb [arch=$debarch signed-by=$keyring] $source main"
done >"$apt_dir/sources.list.new"
fresh_sources=no
cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list" || fresh_sources=yes
mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
: >"$apt_dir/status"
target_apt=(apt-get -q -o "APT::Architecture=$debarch" -o "APT::Architectures::=$debarch"
  -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
  -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::Etc::Preferences=$apt_dir/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "Debug::NoLocking=1")
# Lists older than a day may name versions the mirror no longer has.
if [ "$fresh_sources" = yes ] || [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Packages*' -mtime -1 -print -quit)" ]; then
  "${target_apt[@]}" update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
fi

# Target packages, unpacked once; the stamp names what was unpacked.
# libc-bin for the target's locale data (C.UTF-8).
packages=(libpng-dev libpng16-16 zlib1g-dev zlib1g libgtest-dev libgmock-dev libc-bin)
if [ "$sdl" = ON ]; then
  # Everything SDL2's development package pulls in for the target, as apt
  # would install it on an empty target system; the C library and the
  # compiler's runtime come with the cross compiler instead.
  mapfile -t closure < <("${target_apt[@]}" install -s --no-install-recommends libsdl2-dev 2>/dev/null |
    awk '$1 == "Inst" { print $2 }')
  [ ${#closure[@]} -gt 0 ] || { echo "cannot resolve libsdl2-dev for $debarch" >&2; exit 1; }
  packages+=("${closure[@]}")
fi
toolchain_own=" libc6 libc6-dev linux-libc-dev libgcc-s1 libstdc++6 gcc-12-base libcrypt1 libcrypt-dev "
targets=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  [[ $toolchain_own == *" $p "* ]] || targets+=("$p")
done
targets+=(libcli11-dev)  # headers only, for every architecture
stamp="$sysroot/.unpacked"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${targets[*]}" ]; then
  rm -rf "$sysroot" "$build/debs"
  mkdir -p "$sysroot" "$build/debs"
  (cd "$build/debs" && "${target_apt[@]}" download "${targets[@]}" >download.log 2>&1) ||
    { cat "$build/debs/download.log" >&2; exit 1; }
  for deb in "$build"/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  printf '%s' "${targets[*]}" >"$stamp"
fi

export QR_CROSS_SYSROOT=$sysroot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$triple.cmake" -DQR_CROSS_SYSROOT="$sysroot" \
  -DQR_BUILD_BENCH=OFF -DQR_BUILD_SDL="$sdl" >/dev/null
cmake --build "$build" -j"$jobs"

exclude=$(IFS='|'; echo "${skipped[*]}")
scripts/run-ctest.sh "$build" -E "$exclude"
