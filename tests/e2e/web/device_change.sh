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

holds() { awk "BEGIN { exit !($*) }"; }
page_context_state() {
    web_do state >/dev/null && python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"]["state"])' "${WEB_ANSWER#ok }"
}

rig_start_all
level=$(calc "0.5 * $LEFT_RMS")
rig_press 256 384
# A quarter of a pass past a whole number of passes: a loop begun again
# would have its mark at the onset, this one a quarter of a pass after.
sleep "$(calc "2 * $LEFT_SECONDS + $LEFT_SECONDS / 4")"
rig_stop_recording
rig_check "the loop plays before the device goes" level "${LEFT_BAND[@]}" --from 0.1 --at-least "$(calc "$level / 4")"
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
keyed=$(calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0")
web_do key a >/dev/null
sleep 1.5
rig_stop_recording
echo "- a key at $keyed s, then the context: $(page_context_state)"

# Heard again by the key (or before it, once the device was back): at its
# level from then on, and where it was, its passes one length apart.
read -r -a on <<<"$(rig_steps rises "${LEFT_BAND[@]}" --min "$(calc "$level / 2")")"
back=0
if [ "${#on[@]}" -ge 1 ]; then
    back=${on[0]}
    echo "- the loop is heard again at $back s"
    holds "$back <= $keyed + 0.3" || rig_fail "the loop came back only after the key's 0.3 s"
else
    echo "- no onset: the loop sounds from the recording's start (back before the key), or not at all"
fi
rig_check "at its level" level "${LEFT_BAND[@]}" --from "$(calc "$keyed + 0.3")" --to "$(calc "$keyed + 1.3")" \
    --expect "$level" --tol 0.03
read -r -a marks <<<"$(rig_steps rises --band 700 1060 --tw 300 --min "$(calc "$level / 2")")"
if [ "${#marks[@]}" -lt 2 ]; then
    rig_fail "the mark at the sample's start came ${#marks[@]} times, expected 2 or more"
else
    if [ "${#on[@]}" -ge 1 ]; then
        since=$(calc "${marks[0]} - $back")
        echo "- its first mark after it came back: $since s later"
        holds "$since > 0.02" || rig_fail "the loop began again from its start"
    fi
    for ((i = 1; i < ${#marks[@]}; i++)); do
        rig_check_near "pass $((i + 1)) after it came back begins one length after pass $i" \
            "$(calc "${marks[i]} - ${marks[i - 1]}")" "$LEFT_SECONDS" 0.003
    done
fi
rig_finish
