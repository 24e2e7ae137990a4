#!/usr/bin/env bash
# The 64-bit ARM Linux (aarch64) build: duet and its tests, cross-built with
# Debian's aarch64 compiler against the :arm64 libraries installed beside the
# amd64 ones (multiarch), the programs run here under qemu-aarch64 (user
# mode emulation). Nothing of it runs on ARM hardware here: emulation shows
# behaviour and instruction counts, never speed.
#
# Usage: scripts/arm64.sh [build | test]
#   build (the default): installs what is missing (scripts/deps.sh arm64,
#         which adds the foreign architecture arm64 to this machine's apt
#         setup) and builds the whole aarch64 tree.
#   test: the same (building only what the tests run), then runs under
#         qemu-aarch64 the tree's unit tests, and
#         its end-to-end tests on the aarch64 duet, under Xvfb with a
#         PulseAudio null sink, its .deb among them (their checking tools
#         come from the Linux tree, built here when missing).
#
# Where things are (DUET_* variables change them):
#   build-arm64/   the aarch64 tree (DUET_ARM64_TREE); build-arm64/bin/duet
#                  is the program, for an aarch64 machine
#   build/         the Linux tree the end-to-end tools come from
#                  (DUET_HOST_TREE)
# DUET_ARM64_JOBS limits the parallel compiles (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in build | test) ;; *) echo "usage: scripts/arm64.sh [build | test]" >&2; exit 2 ;; esac

tree=${DUET_ARM64_TREE:-build-arm64}
host_tree=${DUET_HOST_TREE:-build}
jobs=${DUET_ARM64_JOBS:-$(nproc)}

step_start=$SECONDS
step() {
    echo "arm64: $1 ($(( SECONDS - step_start )) s)"
    step_start=$SECONDS
}

scripts/deps.sh arm64
step "packages"

host_args=()
if [ "$mode" = test ]; then
    # The end-to-end tests check the aarch64 duet with the Linux tree's tools.
    host_tools=(duet_frame_check duet_close_window duet_e2e_sound_fixtures duet_e2e_sound_analyse)
    [ -f "$host_tree/CMakeCache.txt" ] || cmake -S . -B "$host_tree" -G Ninja >/dev/null
    cmake --build "$host_tree" -j"$jobs" --target "${host_tools[@]}"
    host_args=("-DDUET_HOST_TOOLS=$(cd "$host_tree/bin" && pwd)")
    step "end-to-end tools in $host_tree"
fi
cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release "${host_args[@]}" >/dev/null
if [ "$mode" = test ]; then
    # What the tests run, no more: the unit-test programs, the program, and
    # the stand-in library one sound test puts in SDL2's place.
    cmake --build "$tree" -j"$jobs" --target duet_unit_tests duet duet_e2e_not_sdl
else
    cmake --build "$tree" -j"$jobs"
fi
step "build of $tree"
[ "$mode" = test ] || exit 0

status=0
unit_status=0
ctest --test-dir "$tree" --output-on-failure --timeout 300 -j"$jobs" -L '^unit$' || unit_status=$?
# What only a real processor can show is skipped under the emulator; ctest
# lists it as not run, the test's own output says why.
awk '/: Skipped$/ { getline why; print "arm64: skipped under emulation: " why }' \
    "$tree/Testing/Temporary/LastTest.log"
# A few unit tests play to a real (dummy or disk) device in real time: those
# that fail are run once more on their own, as the end-to-end tests are
# (below, which says why).
if [ "$unit_status" -ne 0 ]; then
    echo "arm64: the unit tests that failed, once more one at a time"
    ctest --test-dir "$tree" --output-on-failure --timeout 300 --rerun-failed || status=$?
fi
step "unit tests under qemu-aarch64"

# The end-to-end tests, each with its own X server and sound server, and
# two processors to each: the emulated program is many times slower, and
# it must render its blocks in real time. Those that fail are run once
# more, one at a time, and count as failed only if they fail again: on a
# busy machine the program now and then renders a block or answers a press
# late, which the sound tests' recordings and windows of time see.
e2e_jobs=$(( jobs / 2 > 0 ? jobs / 2 : 1 ))
if ! ctest --test-dir "$tree" --output-on-failure --timeout 300 -j"$e2e_jobs" -L '^e2e$'; then
    echo "arm64: the end-to-end tests that failed, once more one at a time"
    ctest --test-dir "$tree" --output-on-failure --timeout 300 --rerun-failed || status=$?
fi
step "end-to-end tests under qemu-aarch64"
exit "$status"
