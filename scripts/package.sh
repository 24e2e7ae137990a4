#!/usr/bin/env bash
# Makes the package users install, in dist/.
#   scripts/package.sh deb   the Debian package of the program (build/)
# Usage: scripts/package.sh deb
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-deb}
case "$kind" in
deb)
    scripts/deps.sh
    scripts/build.sh build
    cpack -G DEB --config build/CPackConfig.cmake -B dist
    ;;
*)
    echo "usage: scripts/package.sh deb" >&2
    exit 2
    ;;
esac
# CPack's staging folder is of no use once the package is made.
rm -rf dist/_CPack_Packages
ls dist/
