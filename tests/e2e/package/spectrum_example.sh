#!/usr/bin/env bash
# examples/spectrum, configured against the installed package alone and
# built outside this tree, with Duet's samples beside it, run as a user
# runs it: before any press no bar stands; a press in the left half at
# speed 1 loops the WAV, whose pitch (1244 Hz) lies in the bar of the third
# of an octave around 1270 Hz (bar 14), the tallest; a key stops every
# sound, and the bars fall to nothing. Escape ends it with status 0.
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/sound_rig.sh"
. "$here/installed.sh"
unset DUET

rig_begin
install_duet "$RIG_DIR/prefix"
if ! "$CMAKE" -S "$DUET_SOURCE_DIR/examples/spectrum" -B "$RIG_DIR/spectrum" -G Ninja \
        -DCMAKE_PREFIX_PATH="$RIG_DIR/prefix" >"$RIG_DIR/configure.log" 2>&1 ||
   ! "$CMAKE" --build "$RIG_DIR/spectrum" >"$RIG_DIR/build.log" 2>&1; then
    cat "$RIG_DIR/configure.log" "$RIG_DIR/build.log" 2>/dev/null
    rig_fail "examples/spectrum did not configure and build against the installed package"
    rig_finish
fi

xvfb_start
rig_start_sound
RIG_PROGRAM=$(duet_copy_into "$RIG_DIR/spectrum/spectrum" "$RIG_DIR/app")
# Duet's own samples in place of the rig's fixture tones of the same names.
cp "${DUET_DATA:?}"/* "$RIG_DIR/app/data/"
rig_start_duet

# The bars as drawn now, against a verdict of spectrum_bars.py.
bars_are() {
    xwd -id "$DUET_WINDOW" -silent | convert xwd:- "$RIG_DIR/shot.ppm"
    python3 "$here/spectrum_bars.py" "$RIG_DIR/shot.ppm" "$@"
}
# Waits up to 3 s for a verdict to hold.
wait_for_bars() {
    local tries=0
    until bars_are "$@" >"$RIG_DIR/bars.txt"; do
        tries=$(( tries + 1 ))
        [ "$tries" -lt 30 ] || { cat "$RIG_DIR/bars.txt"; rig_fail "the bars never showed: $*"; return 0; }
        sleep 0.1
    done
}

sleep 0.5
bars_are --none >"$RIG_DIR/bars.txt" || { cat "$RIG_DIR/bars.txt"; rig_fail "bars stood before any sound"; }
rig_press 256 100
wait_for_bars --tallest 14
# Still so a second later, as the loop goes on. (Its partials beat, so at
# a moment when the lowest is at its weakest the next one may stand taller:
# the verdict may take a few frames.)
sleep 1
wait_for_bars --tallest 14
xdotool mousemove --window "$DUET_WINDOW" 600 300 key space
wait_for_bars --none
rig_escape
rig_wait_exit 5
rig_check_printed_nothing
rig_finish
