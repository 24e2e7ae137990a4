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

# shellcheck source=lib/pipeline.sh
. scripts/lib/pipeline.sh
pipeline_init arm64

packages arm64
if [ "$mode" = test ]; then
    # The end-to-end tests check the aarch64 duet with the Linux tree's tools.
    host_tools "$host_tree" "$jobs" duet_frame_check duet_close_window duet_e2e_sound_fixtures \
        duet_e2e_sound_analyse
fi
configure_tree "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
if [ "$mode" = test ]; then
    # What the tests run, no more: the unit-test programs, the program, and
    # the stand-in library one sound test puts in SDL2's place.
    cmake --build "$tree" -j"$jobs" --target duet_unit_tests duet duet_e2e_not_sdl
else
    cmake --build "$tree" -j"$jobs"
fi
stage "build of $tree"
[ "$mode" = test ] || pipeline_end 0

status=0
run_tests "$tree" 300 -j"$jobs" -L '^unit$' || status=$?
# What only a real processor can show is skipped under the emulator; ctest
# lists it as not run, the test's own output says why.
awk '/: Skipped$/ { getline why; print "arm64: skipped under emulation: " why }' \
    "$tree/Testing/Temporary/LastTest.log"
stage "unit tests under qemu-aarch64"

# The end-to-end tests, each with its own X server and sound server, and
# two processors to each: the emulated program is many times slower, and
# it must render its blocks in real time. (A test that fails is run once
# more, alone, by the rule at the top of scripts/lib/pipeline.sh: on a busy
# machine the program now and then renders a block or answers a press late,
# which the sound tests' recordings and windows of time see.)
e2e_jobs=$(( jobs / 2 > 0 ? jobs / 2 : 1 ))
run_tests "$tree" 300 -j"$e2e_jobs" -L '^e2e$' || status=$?
stage "end-to-end tests under qemu-aarch64"
pipeline_end "$status"
