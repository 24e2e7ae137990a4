#!/usr/bin/env bash
# Three right presses a quarter second apart, all at (768, 384) (volume 0.5,
# speed 1: each press also gives those to the voice before it, which keeps
# them unchanged), over the left loop from a press at (256, 384). Three
# voices overlap: three onsets, each voice ends one sample length after its
# onset, and while they overlap their powers add (the sweeps sit hundreds of
# hertz apart): 1, sqrt 2, sqrt 3, sqrt 2, 1 times one voice's level. The
# left loop goes on under them unchanged.
# Tolerances: level 2 %, ends 5 ms, what is left in the right band after
# the last end 3 % of a voice (see there).
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.3
start=${EPOCHREALTIME/,/.}
for at in 0 0.25 0.5; do
    rig_sleep_until "$start" "$at"
    rig_press 768 384
done
sleep 1.0
rig_stop_recording

rig_checks <<'CHECKS'
voice = 0.5 * RIGHT_RMS
left = 0.5 * LEFT_RMS
smallest = 0.4 * (sqrt(3) - sqrt(2)) * voice
on = rises(RIGHT_BAND, min=smallest)
off = falls(RIGHT_BAND, min=smallest)
count("three onsets", on, 3)
count("three ends", off, 3)
require()
near("voice 1 ends at the sample's end", off[0] - on[0], RIGHT_SECONDS, 0.005)
near("voice 2 ends at the sample's end", off[1] - on[1], RIGHT_SECONDS, 0.005)
near("voice 3 ends at the sample's end", off[2] - on[2], RIGHT_SECONDS, 0.005)
# Each stretch between neighbouring steps at least 0.06 s long (shorter, the
# presses' schedule slipped), its level sqrt n times one voice's.
voices("three voices overlap, their powers adding", on, off, RIGHT_BAND, each=voice, tol=0.02, margin=0.02,
       shortest=0.06, most=3)
# The left loop alone leaves up to about 1.3 % of a voice's level in the
# right band: its 880 Hz mark joins the 440 Hz tone at a kink (whole
# cycles, but the slope doubles), and what spreads from those kinks reaches
# 1.4 kHz. Where the window falls on the loop moves it between 0.2 % and
# 1.3 % from run to run; a voice still sounding at a tenth of its level
# would stand at 10 %.
check("after the last end, no right voice", level(RIGHT_BAND, start=off[2] + 0.03), at_most=0.03 * voice)
check("the left loop under them, at its level", level(LEFT_BAND, start=on[0], end=off[2]), expect=left, tol=0.02)
check("the left loop under them, at its pitch", freq(band(300, 600), start=on[0], end=off[2]),
      expect=LEFT_FREQ, tol=0.005)
check("the left loop after them, at its level", level(LEFT_BAND, start=off[2] + 0.03), expect=left, tol=0.02)
CHECKS
rig_finish
