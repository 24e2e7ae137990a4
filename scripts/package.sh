#!/usr/bin/env bash
# Makes a package users install, in dist/.
#   deb   the Debian package of the program, from the Linux tree (build/)
#   deb-arm64  the Debian package for 64-bit ARM (arm64), from the
#         cross-built aarch64 tree (scripts/arm64.sh; build-arm64/)
#   zip   the Windows zip (duet.exe, SDL2.dll, data/, a readme), from the
#         cross-built Windows tree (scripts/windows.sh; build-windows/)
# Usage: scripts/package.sh deb|deb-arm64|zip
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
deb)
    scripts/deps.sh
    scripts/build.sh build
    cpack -G DEB --config build/CPackConfig.cmake -B dist
    ;;
deb-arm64)
    scripts/arm64.sh build
    cpack -G DEB --config "${DUET_ARM64_TREE:-build-arm64}/CPackConfig.cmake" -B dist
    ;;
zip)
    scripts/windows.sh build
    cpack -G ZIP --config "${DUET_WINDOWS_TREE:-build-windows}/CPackConfig.cmake" -B dist
    ;;
*)
    echo "usage: scripts/package.sh deb|deb-arm64|zip" >&2
    exit 2
    ;;
esac
# CPack's staging folder is of no use once the package is made.
rm -rf dist/_CPack_Packages
ls dist/
