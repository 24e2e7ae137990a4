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
#         setup) and builds the aarch64 tree.
#   test: the same, then runs the tree's unit tests under qemu-aarch64.
#
# Where things are (DUET_* variables change them):
#   build-arm64/   the aarch64 tree (DUET_ARM64_TREE); build-arm64/bin/duet
#                  is the program, for an aarch64 machine
# DUET_ARM64_JOBS limits the parallel compiles (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in build | test) ;; *) echo "usage: scripts/arm64.sh [build | test]" >&2; exit 2 ;; esac

tree=${DUET_ARM64_TREE:-build-arm64}
jobs=${DUET_ARM64_JOBS:-$(nproc)}

step_start=$SECONDS
step() {
    echo "arm64: $1 ($(( SECONDS - step_start )) s)"
    step_start=$SECONDS
}

scripts/deps.sh arm64
step "packages"

cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tree" -j"$jobs"
step "build of $tree"
[ "$mode" = test ] || exit 0

status=0
ctest --test-dir "$tree" --output-on-failure --timeout 300 -j"$jobs" -L '^unit$' || status=$?
step "unit tests under qemu-aarch64"
exit "$status"
