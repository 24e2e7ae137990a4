#!/usr/bin/env bash
# The rig itself, without the program: the samples played by PulseAudio's
# own player into the null sink come back from the monitor at their written
# level and pitch. When this fails, the other sound tests say nothing about
# the program.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_begin
rig_start_sound
paplay "$RIG_DIR/app/data/$LEFT_FILE"
paplay "$RIG_DIR/app/data/$RIGHT_FILE"
sleep 0.2
rig_stop_recording

rig_checks <<'CHECKS'
left_on = rises(band(300, 1000), min=0.1)
right_on = rises(band(1400, 3100), min=0.1)
count("the left sample starts once", left_on, 1)
count("the right sample starts once", right_on, 1)
require()

# A player's new stream loses its first few milliseconds to the sink, so
# the windows start well after each onset.
l = left_on[0]
r = right_on[0]
check("left level as written (2%)", level(start=l + 0.05, end=l + 0.45), expect=LEFT_RMS, tol=0.02)
check("left pitch as written (0.5%)", freq(band(300, 600), start=l + 0.05, end=l + 0.45), expect=LEFT_FREQ,
      tol=0.005)
check("right level as written (2%)", level(start=r + 0.05, end=r + 0.55), expect=RIGHT_RMS, tol=0.02)
check("silence after both", level(start=r + 0.62), at_most=0.0005)
CHECKS
rig_finish
