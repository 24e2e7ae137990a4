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
# Wine's own processes (services.exe and the device drivers' winedevice.exe
# among them) start with the first program of a Wine server and inherit its
# console streams: a message of theirs would read as the program's. With
# DUET_WINE_SERVICES_LOG set (the end-to-end tests, which judge what the
# program prints), they are started first, on their own, into that file.
if [ -n "${DUET_WINE_SERVICES_LOG:-}" ]; then
    wine wineboot >>"$DUET_WINE_SERVICES_LOG" 2>&1 </dev/null || true
fi
exec wine "$@"
