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

voice=$(calc "0.5 * $RIGHT_RMS")
read -r -a right_on <<<"$(rig_steps rises "${RIGHT_BAND[@]}" --min "$(calc "$voice / 2")")"
rig_check_count "the right voice starts" 1 "${right_on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
r=${right_on[0]}
stop=$("$SOUND_ANALYSE" "$RIG_RECORDING" lastsound --ch 0 --threshold 0.0005 | awk '{print $NF}')
end=$("$SOUND_ANALYSE" "$RIG_RECORDING" info | awk '{print $NF}')
echo "- sound stops at $stop s; the recording ends at $end s"
# Where the system takes DUET_EXIT_GRACE seconds longer to end a program
# (Wine without a window manager: 2 s before the window is gone and the
# sound is shut down), the stop may come that much later; the right voice
# has then ended by itself, and the stop is the left loop's.
grace=${DUET_EXIT_GRACE:-0}
awk "BEGIN { exit !($stop > $r + 0.05 && $stop < $r + $RIGHT_SECONDS - 0.02 + $grace) }" ||
    rig_fail "the sound did not stop while the right voice played (onset $r s, $grace s allowed for the end)"
awk "BEGIN { exit !($end - $stop >= 0.2) }" || rig_fail "too little recorded after the stop"

rig_check_fades_out "$stop"
rig_finish
