#!/usr/bin/env bash
# The sound device goes away while the left sample loops and comes back 3 s
# later (the sink unloaded, then loaded again as the default one): the
# browser may stop the page's audio context meanwhile (Chromium leaves it
# suspended even once the device is back, and a resume asked while it was
# away waits for good). At the latest with the next key (one that Duet
# does nothing with) the loop is heard again at its level, where it was:
# not begun again from its start, its passes one length apart as before.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"
# Chromium's own line for the device it lost.
# shellcheck disable=SC2034 # read by web_page.sh's console check
WEB_CONSOLE_ALLOW='^error The AudioContext encountered an error from the audio device or the WebAudio renderer\.$'

page_context_state() {
    web_do state >/dev/null && python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"]["state"])' "${WEB_ANSWER#ok }"
}

rig_start_all
rig_press 256 384
# A quarter of a pass past a whole number of passes (2.25 of LEFT_SECONDS):
# a loop begun again would have its mark at the onset, this one a quarter
# of a pass after.
sleep 1.125
rig_stop_recording
rig_checks <<'CHECKS'
check("the loop plays before the device goes", level(LEFT_BAND, start=0.1), at_least=0.5 * LEFT_RMS / 4)
CHECKS
pulse_unload_sink
# A key while the device is away: its resume waits (in Chromium for good).
sleep 1
web_do key a >/dev/null
sleep 2
pulse_load_sink
RIG_RECORDING=$RIG_DIR/after.wav
pulse_record_start "$RIG_RECORDING"
sleep 0.5
echo "- the context with the device back: $(page_context_state)"
keyed=$(rig_now)
web_do key a >/dev/null
sleep 1.5
rig_stop_recording
echo "- a key at $keyed s, then the context: $(page_context_state)"

# Heard again by the key (or before it, once the device was back; no onset
# then: the loop sounds from the recording's start): at its level from then
# on, and where it was, its passes one length apart.
rig_checks keyed="$keyed" <<'CHECKS'
half = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=half / 2)
holds("the loop came back by the key's 0.3 s", len(on) == 0 or on[0] <= keyed + 0.3)
check("at its level", level(LEFT_BAND, start=keyed + 0.3, end=keyed + 1.3), expect=half, tol=0.03)
marks = rises(band(700, 1060, tw=300), min=half / 2)
count("the mark at the sample's start", marks, at_least=2)
holds("the loop did not begin again from its start", len(on) == 0 or marks[0] - on[0] > 0.02)
spacing("a pass after it came back begins one length after the one before", marks, LEFT_SECONDS, 0.003)
CHECKS
rig_finish
