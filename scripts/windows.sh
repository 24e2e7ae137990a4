#!/usr/bin/env bash
# The Windows build: duet.exe and its tests, cross-built with MinGW-w64 on
# this Debian machine, the tests run under Wine.
#
# Usage: scripts/windows.sh [build | test]
#   build (the default): installs what is missing (scripts/deps.sh windows),
#         cross-builds the libraries from Debian's source packages (once; a
#         second run reuses them), then builds the Windows tree.
#   test: the same, then runs the Windows tree's tests under Wine: the unit
#         tests as .exe files through ctest, the mixing benchmark once (its
#         kernel must be the Linux build's), and the end-to-end tests on
#         duet.exe under Xvfb with a PulseAudio null sink (their checking
#         tools come from the Linux tree, built here when missing).
#
# Where things are (DUET_* variables change them):
#   build-windows/bin/             duet.exe, data/ and SDL2.dll: the folder to
#                                  copy to a Windows machine (DUET_WINDOWS_TREE)
#   build-windows/wine/            the tree's Wine prefix, made once
#   ~/.cache/duet-windows/         (DUET_WINDOWS_CACHE) the Debian sources, a
#                                  private apt list, and the libraries in
#                                  libs-<key>/ (GLFW, mpg123, lame, libsndfile,
#                                  GoogleTest static; SDL2.dll), keyed by their
#                                  versions; the script's "libraries:" line
#                                  names the one in use
#   build/                         the Linux tree the end-to-end tools come
#                                  from (DUET_HOST_TREE)
# DUET_WINDOWS_JOBS limits the parallel compiles (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in build | test) ;; *) echo "usage: scripts/windows.sh [build | test]" >&2; exit 2 ;; esac

tree=${DUET_WINDOWS_TREE:-build-windows}
host_tree=${DUET_HOST_TREE:-build}
cache=${DUET_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duet-windows}
jobs=${DUET_WINDOWS_JOBS:-$(nproc)}
export DUET_WINDOWS_JOBS=$jobs

# shellcheck source=lib/pipeline.sh
. scripts/lib/pipeline.sh
pipeline_init windows

packages windows
libraries "$cache" DUET_WINDOWS_PREFIX
if [ "$mode" = test ]; then
    # The end-to-end tests check duet.exe with the Linux tree's tools.
    host_tools "$host_tree" "$jobs" duet_frame_check duet_close_window duet_e2e_sound_fixtures \
        duet_e2e_sound_analyse bench_mix_duet
fi
configure_tree "$tree" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$tree" -j"$jobs"
stage "build of $tree"
[ "$mode" = test ] || pipeline_end 0

# One Wine prefix for the tree, made once. No Mono or Gecko: their installers
# would ask on screen.
export WINEDEBUG=-all WINEPREFIX=$PWD/$tree/wine
stop_wine_server() {
    wineserver -k 2>/dev/null || true
}
trap stop_wine_server EXIT
if [ ! -f "$WINEPREFIX/.duet-ready" ]; then
    rm -rf "$WINEPREFIX"
    # Sound through PulseAudio only, as on a desktop: with none running the
    # program must find no device, not Wine's ALSA driver and its messages.
    (
        unset DISPLAY
        WINEDLLOVERRIDES="mscoree=d;mshtml=d" wineboot -i
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f
    ) >"$tree/wineboot.log" 2>&1 </dev/null
    wineserver -w
    touch "$WINEPREFIX/.duet-ready"
    stage "Wine prefix"
fi
# The unit tests: one Wine server for all, and Wine's own services started
# here with no console streams (a service that a test program started would
# hold the program's output open, and ctest would wait for it).
(unset DISPLAY; wineserver -p && wine wineboot) >/dev/null 2>&1 </dev/null

status=0
run_tests "$tree" 300 -j"$jobs" -L '^unit$' || status=$?
stage "unit tests under Wine"

# The mixing benchmark once, briefly: the kernel it runs must be the one the
# Linux build picks on this processor (CPUID asked the same way).
# (A Windows program ends its lines with CR LF.)
windows_kernel=$(scripts/windows/wine.sh "$tree/bin/bench_mix_duet.exe" --seconds 0.1 | tr -d '\r' |
    grep '^duet.kernel ') || status=1
linux_kernel=$("$host_tree/bin/bench_mix_duet" --seconds 0.1 | grep '^duet.kernel ') || status=1
echo "windows: mixing benchmark under Wine: $windows_kernel (Linux: $linux_kernel)"
[ "$windows_kernel" = "$linux_kernel" ] || { echo "windows: the kernels differ" >&2; status=1; }
stop_wine_server
stage "mixing benchmark under Wine"

# The end-to-end tests one at a time, each with a Wine server of its own:
# Wine's desktop process belongs to the X server of the program that started
# it, and each test has an X server of its own. (A test that fails is run
# once more, by the rule at the top of scripts/lib/pipeline.sh: on a machine
# of two busy cores Wine's audio path drops a block now and then, seen as a
# second onset in a recording, which says nothing of the program.)
run_tests_one_by_one --after stop_wine_server "$tree" 300 -L '^e2e$' || status=$?
stage "end-to-end tests under Wine"
pipeline_end "$status"
