#!/usr/bin/env bash
# The example program (examples/play_sound), configured against the
# installed package alone (find_package(Duet)) and built outside this tree,
# runs as a program of the kit should: its window draws, its sound loops at
# the sample's level through the sound server, a press at three quarters
# of the height brings it to a quarter, and Escape ends it with status 0.
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/sound_rig.sh"
. "$here/installed.sh"
unset DUET

rig_begin
install_duet "$RIG_DIR/prefix"
build_example play_sound "$RIG_DIR/consumer" -DPLAY_SOUND_SAMPLE=
RIG_PROGRAM=$(duet_copy_into "$RIG_DIR/consumer/play_sound" "$RIG_DIR/app")
cp "$RIG_DIR/app/data/$LEFT_FILE" "$RIG_DIR/app/data/sound.wav"

xvfb_start
rig_start_sound
rig_start_duet
sleep 1
rig_presses_taken "left 100 360"
sleep 1
rig_escape
rig_wait_exit 5
rig_stop_recording

rig_checks <<'CHECKS'
on = rises(LEFT_BAND, min=LEFT_RMS / 2)
down = falls(LEFT_BAND, min=LEFT_RMS / 2)
count("the sound starts once", on, 1)
count("the press turns it down once", down, 1)
require()
check("at the sample's level from the start", level(LEFT_BAND, start=on[0] + 0.05, end=down[0] - 0.05),
      expect=LEFT_RMS, tol=0.02)
check("at a quarter of it after the press", level(LEFT_BAND, start=down[0] + 0.05, end=down[0] + 0.8),
      expect=LEFT_RMS / 4, tol=0.02)
CHECKS
[ "$RIG_FAILED" -eq 0 ] || rig_finish
rig_check_printed_nothing
rig_finish
