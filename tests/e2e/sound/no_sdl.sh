#!/usr/bin/env bash
# SDL2, which the engine loads when it opens the sound device, is not there
# (on Linux a library without SDL's calls stands first in the library path
# under its file name; on Windows SDL2.dll is missing from the program's
# folder), and the program must not have loaded the real one: it still
# starts, draws, takes presses in both halves (their text changes) and ends
# on Escape with status 0, silent, and prints nothing on either console
# stream.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
if [ "$(duet_system)" = windows ]; then
    rm "$RIG_DIR/app/SDL2.dll"
    not_real_sdl="$RIG_DIR/app/SDL2.dll"
else
    mkdir -p "$RIG_DIR/no-sdl"
    cp "${NOT_SDL:?}" "$RIG_DIR/no-sdl/libSDL2-2.0.so.0"
    export LD_LIBRARY_PATH="$RIG_DIR/no-sdl${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    not_real_sdl="$RIG_DIR/no-sdl/"
fi
xvfb_start
rig_start_duet

rig_presses_taken "left 256 384" "right 768 100"
if grep -i -e libSDL2 -e SDL2.dll "/proc/$DUET_PID/maps" | grep -vq "$not_real_sdl"; then
    rig_fail "the program loaded the real SDL2"
else
    echo "- the real SDL2 is not loaded: ok"
fi
rig_escape
rig_wait_exit 10
rig_check_printed_nothing
rig_finish
