#!/usr/bin/env bash
# The page's main thread held for a second (a long frame, a slow script of
# the page's) while the left sample loops: the voices render on the
# browser's audio thread, so the loop goes on through the stall at its
# level, each pass exactly one length after the last. (A page that renders
# on its own thread, without the worklet, loses passes of the loop to it.)
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.6
stall_from=$(rig_now)
web_do busy 1000 >/dev/null || rig_fail "the driver could not hold the page's thread"
stall_to=$(rig_now)
sleep 1
rig_stop_recording
echo "- the page's thread held from $stall_from s to $stall_to s of the recording"

rig_checks stall_from="$stall_from" stall_to="$stall_to" <<'CHECKS'
half = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=half / 2)
count("the press starts the left sample once, and nothing restarts it", on, 1)
require()
check("through the stall: the loop at its level", level(start=stall_from, end=stall_to), expect=half, tol=0.02)
# Every pass of the loop from the onset to the end of the recording, one
# length apart: a pass lost in the stall leaves one missing or a gap.
marks = rises(band(700, 1060, tw=300), min=half / 2)
count("the mark at the sample's start, every pass", marks, at_least=floor((stall_to + 0.9 - on[0]) / 0.5))
require()
spacing("a pass begins one length after the one before", marks, LEFT_SECONDS, 0.003)
CHECKS
rig_finish
