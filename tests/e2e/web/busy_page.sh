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
stall_from=$(calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0")
web_do busy 1000 >/dev/null || rig_fail "the driver could not hold the page's thread"
stall_to=$(calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0")
sleep 1
rig_stop_recording
echo "- the page's thread held from $stall_from s to $stall_to s of the recording"

level=$(calc "0.5 * $LEFT_RMS")
read -r -a on <<<"$(rig_steps rises "${LEFT_BAND[@]}" --min "$(calc "$level / 2")")"
rig_check_count "the press starts the left sample once, and nothing restarts it" 1 "${on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
rig_check "through the stall: the loop at its level" level --from "$stall_from" --to "$stall_to" \
    --expect "$level" --tol 0.02
# Every pass of the loop from the onset to the end of the recording, one
# length apart: a pass lost in the stall leaves one missing or a gap.
read -r -a marks <<<"$(rig_steps rises --band 700 1060 --tw 300 --min "$(calc "$level / 2")")"
passes=$(awk -v from="${on[0]}" -v to="$stall_to" 'BEGIN { print int((to + 0.9 - from) / 0.5) }')
if [ "${#marks[@]}" -lt "$passes" ]; then
    rig_fail "the mark at the sample's start came ${#marks[@]} times (${marks[*]}), expected $passes or more"
else
    for ((i = 1; i < ${#marks[@]}; i++)); do
        rig_check_near "pass $((i + 1)) begins one length after pass $i" \
            "$(calc "${marks[i]} - ${marks[i - 1]}")" "$LEFT_SECONDS" 0.003
    done
fi
rig_finish
