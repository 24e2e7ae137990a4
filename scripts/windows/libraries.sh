#!/usr/bin/env bash
# Cross-builds the libraries Duet links on Windows from Debian's own source
# packages: GLFW, SDL2 (a DLL, which the engine loads at run time), mpg123,
# lame, libsndfile and kissfft (static), and GoogleTest (static, from the sources
# libgtest-dev installs in /usr/src/googletest) for the unit tests.
#
# Usage: scripts/windows/libraries.sh <cache folder>
# Prints the prefix on stdout; everything else goes to stderr.
#
# The prefix is <cache>/libs-<key>, the key a digest of the source versions
# and of this script and the toolchain file, so that a second run (or a run
# from another clone) finds it finished and reuses it. Sources come through a
# private deb-src list made from the machine's own apt sources; nothing is
# downloaded from anywhere else.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64-x86_64.cmake
cache=${1:?usage: libraries.sh <cache folder>}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
jobs=${DUET_WINDOWS_JOBS:-$(nproc)}
packages=(glfw3 libsdl2 mpg123 lame libsndfile kissfft)
say() { echo "windows libraries: $*" >&2; }

. "$here/../lib/library_builds.sh"
library_versions "${packages[@]}"
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
versions=$(for p in "${packages[@]}"; do echo "$p ${version[$p]}"; done; echo "googletest $gtest_version")
library_prefix "$0" "$toolchain" "$here/../../cmake/prefix_libraries.cmake" "$here/../lib/library_builds.sh"
library_sources "${packages[@]}"
cmake_common=(-G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" -DCMAKE_BUILD_TYPE=Release
    "-DDUET_WINDOWS_PREFIX=$prefix" "-DCMAKE_INSTALL_PREFIX=$prefix" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

build_glfw() {
    cmake_library glfw "${source_dir[glfw3]}" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}
# A DLL that needs nothing but the system's own: libgcc linked in. Video must
# stay on (SDL's Windows main glue needs it); the subsystems the engine does
# not use are left out.
build_sdl2() {
    cmake_library sdl2 "${source_dir[libsdl2]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
        -DSDL_LOCALE=OFF -DSDL_RENDER=OFF -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
}
# Its pkg-config file leaves out the system library its path calls need.
build_mpg123() {
    cmake_library mpg123 "${source_dir[mpg123]}/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF &&
        sed -i 's/^Libs.private:.*/& -lshlwapi/' "$prefix/lib/pkgconfig/libmpg123.pc"
}
build_lame() {
    mkdir -p "$work/lame" && cd "$work/lame" &&
        "${source_dir[lame]}/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
            --prefix="$prefix" --disable-shared --enable-static --disable-frontend --disable-decoder \
            --disable-gtktest --disable-dependency-tracking &&
        make -j"$jobs" && make install
}
# GoogleTest alone: the tests use no GoogleMock.
build_googletest() {
    cmake_library googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

# Only libsndfile needs others (mpg123 and lame); none looks for what the
# others install.
for step in sdl2 googletest mpg123 lame glfw kissfft; do
    build_in_background "$step"
done
await mpg123 lame
build_in_background sndfile
await sdl2 googletest glfw kissfft sndfile
library_done
