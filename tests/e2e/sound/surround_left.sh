#!/usr/bin/env bash
# The left sample as a 6-channel (5.1) WAV, its tone in the centre and the
# left surround channel and a 60 Hz tone in the LFE channel: a press at
# (256, 384) plays it mixed down to stereo, the left side at 2 × 0.707 of
# the tone's level and the right at 0.707 (half of each: volume 0.5), at its
# own pitch, and nothing of the LFE channel.
# Tolerances: level 3 %, pitch 0.5 %.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
"$SOUND_FIXTURES" --surround "$RIG_DIR/app/data"
xvfb_start
rig_start_sound
rig_start_duet
rig_press 256 384
sleep 1.2
rig_stop_recording

rig_checks <<'CHECKS'
tone = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=tone / 4)
# The levels are this test's to judge, from the sample's start; how often
# it starts is left_loop's (a block Wine's audio path drops shows as one
# more rise).
count("the press starts the sample", on, at_least=1)
require()
start = on[0] + 0.03
end = on[0] + 0.9
check("left: the centre and the left surround", level(LEFT_BAND, ch=0, start=start, end=end),
      expect=tone * SURROUND_LEFT_GAIN, tol=0.03)
check("right: the centre alone", level(LEFT_BAND, ch=1, start=start, end=end),
      expect=tone * SURROUND_RIGHT_GAIN, tol=0.03)
check("the sample's own pitch", freq(band(300, 600), start=start, end=end), expect=LEFT_FREQ, tol=0.005)
check("no LFE", level(band(30, 100), start=start, end=end), at_most=0.002)
CHECKS
[ "$RIG_FAILED" -eq 0 ] || rig_finish
rig_escape
rig_wait_exit 10
if [ -s "$RIG_DIR/duet.err" ]; then
    rig_fail "the program printed: $(cat "$RIG_DIR/duet.err")"
fi
rig_finish
