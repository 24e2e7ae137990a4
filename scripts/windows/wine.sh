#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the Wine prefix of the
# build tree it belongs to (<tree>/wine, made once by scripts/windows.sh),
# and passes on its exit status. CMake uses it as the emulator of the
# Windows tree: ctest runs every test .exe through it.
# Usage: wine.sh program.exe [arguments...]
set -euo pipefail
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
    dir=$(cd "$(dirname "$1")" && pwd)
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    [ -d "$dir/wine" ] || { echo "wine.sh: no Wine prefix for $1 (scripts/windows.sh makes it)" >&2; exit 1; }
    export WINEPREFIX=$dir/wine
fi
exec wine "$@"
