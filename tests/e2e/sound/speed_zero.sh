#!/usr/bin/env bash
# A press at the left edge of a half sets speed 0: that voice is silent and
# nothing else is disturbed. Both halves, in turn:
#   a right voice at (768, 384) sounds; a left press at (0, 192) adds no
#   sound and the right voice sounds on to its end at its level;
#   then a left loop from (256, 384); a right press at (512, 192) adds no
#   sound and the loop goes on at its level and pitch, with no click.
# Each silent press shows it was taken: its half's text changes to 0.75.
# Tolerances: level 2 %, pitch 0.5 %, end 5 ms; "silent" below 2-3 % of a
# voice.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 768 384
sleep 0.15
rig_presses_taken "left 0 192"
sleep 0.8
rig_press 256 384
sleep 0.4
rig_presses_taken "right 512 192"
sleep 0.8
rig_stop_recording

rig_checks <<'CHECKS'
voice = 0.5 * RIGHT_RMS
left = 0.5 * LEFT_RMS
right_on = rises(RIGHT_BAND, min=voice / 2)
right_off = falls(RIGHT_BAND, min=voice / 2)
left_on = rises(LEFT_BAND, min=left / 2)
count("one right voice sounds (the one at speed 0 makes no onset)", right_on, 1)
count("and ends once", right_off, 1)
count("one left voice sounds (the one at speed 0 makes no onset)", left_on, 1)
require()
r = right_on[0]
f = right_off[0]
l = left_on[0]

# Silence is judged over all the left sample could sound at any slow speed
# (up to 1000 Hz), and, for the right, outside the left loop's band. The
# other sample's onsets, ends and mark edges leak up to about 1.5 % of a
# voice into these bands; a voice that sounds reads tens of times more.
check("left at speed 0: silent", level(band(0, 1000), end=l - 0.03), at_most=0.02 * left)
check("the right voice sounds on at its level", level(RIGHT_BAND, start=r + 0.02, end=f - 0.02),
      expect=voice, tol=0.02)
near("and ends at the sample's end", f - r, RIGHT_SECONDS, 0.005)

check("right at speed 0: silent (0 250 Hz)", level(band(0, 250), start=l + 0.03), at_most=0.03 * voice)
check("right at speed 0: silent (1400 20000 Hz)", level(band(1400, 20000), start=l + 0.03), at_most=0.03 * voice)
check("the left loop goes on at its level", level(start=l + 0.03, end=l + 1.1), expect=left, tol=0.02)
check("and at its pitch", freq(band(300, 600), start=l + 0.03, end=l + 1.1), expect=LEFT_FREQ, tol=0.005)
# The loop's own largest step is at its mark, the fastest part of the sample.
own = 0.5 * LEFT_AMPLITUDE * 2 * 3.14159265 * LEFT_MARK_FREQ / RATE
check("and without a click", maxstep(start=l + 0.03, end=l + 1.1), at_most=1.05 * own, in_real_time=True)
CHECKS
rig_finish
