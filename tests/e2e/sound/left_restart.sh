#!/usr/bin/env bash
# A second left press, at (384, 100): volume 1 - 100/768 = 668/768, speed
# 384/256 = 1.5. The voice of the first press (at 0.5, speed 1) is gone:
# one voice sounds, not two, at 668/768 of the sample's level and 1.5 times
# its pitch, from the sample's start (the mark at the onset, then every
# length / 1.5).
# Tolerances: level 2 %, pitch 0.5 %, mark times 10 ms, their spacing 3 ms.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.7
rig_press 384 100
sleep 1.0
rig_stop_recording

rig_checks <<'CHECKS'
first = 0.5 * LEFT_RMS
second = 668 / 768 * LEFT_RMS
pitch = 1.5 * LEFT_FREQ
# The new voice, from the sample's start, begins with the mark (at 1320 Hz
# now), which the old voice never sounds: its first rise is the onset.
marks = rises(band(1150, 1490, tw=300), min=second / 2)
count("the new voice's mark, every pass", marks, at_least=2)
require()
t = marks[0]
mark = LEFT_MARK_SECONDS / 1.5
near("the next pass begins length / 1.5 later", marks[1] - t, LEFT_SECONDS / 1.5, 0.003)
on = rises(band(610, 710), min=second / 2, start=t - 0.1, end=t + 0.1)
count("the new tone starts once after the mark", on, 1)
near("the new tone starts as the mark ends: the voice plays from the sample's start", on[0], t + mark, 0.01)
# The old tone pauses for its own mark at every pass: look for its end near
# the new onset only.
off = falls(band(390, 490), min=first / 2, start=t - 0.1, end=t + 0.1)
count("the old voice stops, at the new onset", off, 1)
near("the old voice stops as the new one starts", off[0], t, 0.015)

# Between two marks the new voice is a pure 660 Hz tone; the marks' edges
# spread some energy down to 440 Hz, so the windows keep clear of them.
start = t + 0.06
end = t + 0.3
check("the old voice is gone", level(band(390, 490), start=start, end=end), at_most=0.01 * first)
check("one voice, at 668/768 of the sample's level on both channels", level(start=start, end=end),
      expect=second, tol=0.02)
check("1.5 times the sample's pitch", freq(band(550, 770), start=start, end=end), expect=pitch, tol=0.005)
CHECKS
rig_finish
