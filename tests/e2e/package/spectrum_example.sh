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
. "$here/../lib/spectrum_bars.sh"
unset DUET

rig_begin
install_duet "$RIG_DIR/prefix"
build_example spectrum "$RIG_DIR/spectrum"

xvfb_start
rig_start_sound
RIG_PROGRAM=$(duet_copy_into "$RIG_DIR/spectrum/spectrum" "$RIG_DIR/app")
# Duet's own samples in place of the rig's fixture tones of the same names.
cp "${DUET_DATA:?}"/* "$RIG_DIR/app/data/"
rig_start_duet

shot() { xwd -id "$DUET_WINDOW" -silent | convert xwd:- "$1"; }
BARS_SHOT=shot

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
