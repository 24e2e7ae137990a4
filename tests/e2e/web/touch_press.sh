#!/usr/bin/env bash
# A touch is a press at once: the right sample is heard while the finger
# still holds (a touch held 1.2 s), once, as a mouse press's is; its lift
# plays nothing more (no emulated mouse press follows it). A tap first
# starts the page's audio, as a person's first touch does (a browser lets
# a page start sound when a touch ends).
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
xvfb_start
pulse_start "$RIG_DIR"
rig_start_duet
web_do touch start 768 100
web_do touch end
sleep 1
[ "$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"]["state"])' \
    "$(web_do state >/dev/null; echo "${WEB_ANSWER#ok }")")" = running ] || rig_fail "a tap did not start the audio"
RIG_RECORDING=$RIG_DIR/out.wav
pulse_record_start "$RIG_RECORDING"
sleep 0.5
touched=$(rig_now)
web_do touch start 768 100
sleep 1.2
lifted=$(rig_now)
web_do touch end
sleep 1
rig_stop_recording

rig_checks touched="$touched" lifted="$lifted" <<'CHECKS'
on = rises(RIGHT_BAND, min=0.25 * RIGHT_RMS)
count("the touch is heard, once", on, 1)
require()
holds("the touch is heard while it held", touched < on[0] < lifted)
CHECKS
rig_finish
