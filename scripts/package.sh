#!/usr/bin/env bash
# Makes a package users install, in dist/.
#   deb   the Debian package of the program, from the Linux tree (build/)
#   zip   the Windows zip (duet.exe, SDL2.dll, data/, a readme), from the
#         cross-built Windows tree (scripts/windows.sh; build-windows/)
# Usage: scripts/package.sh deb|zip
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
deb)
    scripts/deps.sh
    scripts/build.sh build
    cpack -G DEB --config build/CPackConfig.cmake -B dist
    ;;
zip)
    scripts/windows.sh build
    cpack -G ZIP --config "${DUET_WINDOWS_TREE:-build-windows}/CPackConfig.cmake" -B dist
    ;;
*)
    echo "usage: scripts/package.sh deb|zip" >&2
    exit 2
    ;;
esac
# CPack's staging folder is of no use once the package is made.
rm -rf dist/_CPack_Packages
ls dist/
