#!/usr/bin/env bash
# Escape while both halves sound (the left loop from (256, 384), a right
# voice from (768, 384)): the program ends with status 0, the recording
# falls silent before the right voice would have ended by itself (see the
# allowance below), and the stop makes no click: no step between
# neighbouring samples larger than the largest the two sounds made
# themselves just before.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.4
rig_press 768 384
sleep 0.2
rig_escape
rig_wait_exit 10
sleep 0.4
rig_stop_recording

rig_checks grace="${DUET_EXIT_GRACE:-0}" <<'CHECKS'
voice = 0.5 * RIGHT_RMS
right_on = rises(RIGHT_BAND, min=voice / 2)
count("the right voice starts", right_on, 1)
require()
r = right_on[0]
stop = lastsound(ch=0, threshold=0.0005)
end = seconds()
# Where the system takes DUET_EXIT_GRACE seconds longer to end a program
# (Wine without a window manager: 2 s before the window is gone and the
# sound is shut down), the stop may come that much later; the right voice
# has then ended by itself, and the stop is the left loop's.
holds("the sound stops while the right voice plays (grace: the seconds allowed for the end)",
      r + 0.05 < stop < r + RIGHT_SECONDS - 0.02 + grace)
holds("enough recorded after the stop", end - stop >= 0.2)
fades_out(stop)
CHECKS
rig_finish
