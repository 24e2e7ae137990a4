#!/usr/bin/env bash
# Builds the libraries Duet links in the browser from Debian's own source
# packages with Debian's emscripten, static: mpg123, lame, libsndfile and kissfft,
# and GoogleTest (from the sources libgtest-dev installs in
# /usr/src/googletest) for the unit tests, which run in node. The window
# (GLFW) and the sound output are emscripten's and the browser's own.
#
# Usage: scripts/web/libraries.sh <cache folder>
# Prints the prefix on stdout; everything else goes to stderr.
#
# The prefix is <cache>/libs-<key>, the key a digest of the source versions,
# of emscripten's, and of the scripts and CMake files that build them, so
# that a second run (or a run from another clone) finds it finished and
# reuses it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/emscripten.cmake
cache=${1:?usage: libraries.sh <cache folder>}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
jobs=${DUET_WEB_JOBS:-$(nproc)}
packages=(mpg123 lame libsndfile kissfft)
say() { echo "web libraries: $*" >&2; }

. "$here/../lib/library_builds.sh"
library_versions "${packages[@]}"
versions=$(for p in "${packages[@]}"; do echo "$p ${version[$p]}"; done
    echo "googletest $(dpkg-query -W -f='${Version}' googletest)"
    echo "emscripten $(dpkg-query -W -f='${Version}' emscripten)")
library_prefix "$0" "$toolchain" "$here"/*.cmake "$here/../../cmake/prefix_libraries.cmake" \
    "$here/../lib/library_builds.sh"
library_sources "${packages[@]}"
cmake_common=(-C "$here/wasm32-sizes.cmake" -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
    -DCMAKE_BUILD_TYPE=Release "-DDUET_WEB_PREFIX=$prefix" "-DCMAKE_INSTALL_PREFIX=$prefix"
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

build_mpg123() {
    cmake_library mpg123 "${source_dir[mpg123]}/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
        -DNETWORK=OFF "-DCMAKE_PROJECT_INCLUDE=$here/check_type_size.cmake"
}
# Its config.sub (2015) knows no wasm32, and without --host configure tries
# to run its test programs; any 32-bit little-endian host will do (the sizes
# are found by compiling, and no -march is added unless asked for).
build_lame() {
    mkdir -p "$work/lame" && cd "$work/lame" &&
        emconfigure "${source_dir[lame]}/configure" --host=i686-pc-linux-gnu --prefix="$prefix" \
            --disable-shared --enable-static --disable-frontend --disable-decoder --disable-gtktest \
            --disable-dependency-tracking &&
        emmake make -j"$jobs" && emmake make install
}
# GoogleTest alone (the tests use no GoogleMock), without threads: the page
# and node have none in this build.
build_googletest() {
    cmake_library googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

# Only libsndfile needs others (mpg123 and lame).
for step in googletest mpg123 lame kissfft; do
    build_in_background "$step"
done
await mpg123 lame
build_in_background sndfile
await googletest kissfft sndfile
library_done
