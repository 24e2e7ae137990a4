#!/usr/bin/env bash
# Installs the Debian packages Duet needs to build, run and test, when any is
# missing. Safe to run again: it does nothing when everything is there.
# Usage: scripts/deps.sh [windows | web | arm64]
#   windows: also the MinGW-w64 cross compilers, Wine and the tools that
#            unpack and build Debian source packages, for scripts/windows.sh
#   web:     also emscripten, node, chromium and firefox-esr, for scripts/web.sh
#   arm64:   also the aarch64 cross compiler, qemu-user and the :arm64
#            development packages, for scripts/arm64.sh. This changes the
#            machine's apt setup: it adds the foreign architecture arm64
#            (dpkg --add-architecture), and since a Multi-Arch "same" library
#            must have one version for both architectures, apt may upgrade
#            amd64 libraries that lag the archive (libc6, zlib1g, libssl3...)
#            to the version of their :arm64 twins.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # the style check (scripts/check_format.sh)
  clang-format
  # the .deb's dependencies (dpkg-shlibdeps)
  dpkg-dev
  # window, drawing, decoding, audio output
  libglfw3-dev libgl-dev libsndfile1-dev libsdl2-dev
  # the spectrum's transform
  libkissfft-dev
  # the headers of the check before SDL's PulseAudio driver (io/pulse_server_check.h)
  libpulse-dev
  # the font the glyph table is made from
  console-setup-linux
  # test rig: a real X server and a real sound server, and their tools
  xvfb xdotool x11-apps imagemagick x11-utils x11-xserver-utils
  pulseaudio pulseaudio-utils sox
  # the mixer's instruction counts (bench/profile_mix.sh)
  valgrind
  # peers for the benchmarks, and the benchmark's own clicks
  libopenal-dev libsdl2-mixer-dev libxtst-dev portaudio19-dev
)
if [ "${1:-}" = windows ]; then
  packages+=(
    # the cross compilers (the posix flavour: std::thread and std::mutex)
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    # unpacking the libraries' Debian source packages; lame builds with make
    dpkg-dev make
    # running the .exe files here
    wine wine64
  )
fi
if [ "${1:-}" = web ]; then
  packages+=(
    # the WebAssembly compilers and their optimiser; node runs emcc's own
    # tools and the unit tests built for it
    emscripten binaryen nodejs
    # unpacking the libraries' Debian source packages; lame builds with make
    dpkg-dev make
    # the browsers the page is tested in
    chromium firefox-esr
  )
  # The page's test driver (puppeteer-core) comes through npm. A node from
  # elsewhere (NodeSource's) brings its own npm, and Debian's npm would not
  # install beside it.
  command -v npm >/dev/null || packages+=(npm)
fi
if [ "${1:-}" = arm64 ]; then
  packages+=(
    # the cross compiler, and qemu-aarch64 to run what it builds
    g++-aarch64-linux-gnu qemu-user
    # the project's libraries for aarch64 (libc6:arm64 and Mesa come along)
    libglfw3-dev:arm64 libgl-dev:arm64 libsndfile1-dev:arm64 libsdl2-dev:arm64
    libgtest-dev:arm64 libasound2-dev:arm64 libkissfft-dev:arm64
    # the peer of the mixing benchmark's instruction counts on ARM
    libopenal-dev:arm64
  )
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ "${1:-}" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A new architecture's package lists are not there until apt reads them.
if [ -n "${need_update:-}" ]; then
  for attempt in $(seq 1 30); do $sudo apt-get update && break; sleep 10; done
fi
# Another apt may hold the dpkg lock for a while: retry rather than fail.
for attempt in $(seq 1 30); do
  if $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then exit 0; fi
  if [ "$attempt" -eq 3 ]; then $sudo apt-get update || true; fi
  sleep 10
done
echo "could not install: ${missing[*]}" >&2
exit 1
