#!/usr/bin/env bash
# The left loop keeps sounding however many right voices start over it. A
# left press at (256, 384), then 32 right presses at (520, 760): speed
# 1/32 and volume 1/96, slow and nearly silent voices that last about 19 s
# each, far below the left band. With the loop, the 32nd of them finds
# every channel busy and must steal: the oldest right voice goes, never the
# loop, whose level in its band after the burst is what it was before.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_presses_taken "left 256 384"
sleep 0.5
before=$(rig_text_print right)
xdotool mousemove --window "$DUET_WINDOW" 520 760 click --repeat 32 --delay 30 1
rig_wait_text_change right "$before"
sleep 0.6
rig_stop_recording

rig_checks <<'CHECKS'
end = seconds()
check("the loop after the burst, at its level before it", level(LEFT_BAND, start=end - 0.5, end=end - 0.1),
      expect=0.5 * LEFT_RMS, tol=0.03)
CHECKS
rig_finish
