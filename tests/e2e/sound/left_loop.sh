#!/usr/bin/env bash
# A press at (256, 384), the middle of the left half: volume 1 - 384/768 =
# 0.5 and speed 256/256 = 1. The left sample sounds at half its level on
# both channels, at its own pitch, and loops on past its length, each pass
# from the sample's start (its mark returns every 0.5 s).
# Tolerances: level 2 %, pitch 0.5 %, mark times 10 ms, their spacing 3 ms.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 1.8
rig_stop_recording

level=$(calc "0.5 * $LEFT_RMS")
read -r -a on <<<"$(rig_steps rises "${LEFT_BAND[@]}" --min "$(calc "$level / 2")")"
rig_check_count "the press starts the left sample once" 1 "${on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
t=${on[0]}

rig_check "first pass: half the sample's level on both channels" level \
    --from "$(calc "$t + 0.03")" --to "$(calc "$t + 0.47")" --expect "$level" --tol 0.02
rig_check "first pass: the sample's own pitch" freq --band 300 600 \
    --from "$(calc "$t + 0.03")" --to "$(calc "$t + 0.47")" --expect "$LEFT_FREQ" --tol 0.005
rig_check "past its length: the same level" level \
    --from "$(calc "$t + $LEFT_SECONDS + 0.05")" --to "$(calc "$t + 3 * $LEFT_SECONDS")" --expect "$level" --tol 0.02
rig_check "past its length: the same pitch" freq --band 300 600 \
    --from "$(calc "$t + $LEFT_SECONDS + 0.05")" --to "$(calc "$t + 3 * $LEFT_SECONDS")" \
    --expect "$LEFT_FREQ" --tol 0.005

read -r -a marks <<<"$(rig_steps rises --band 700 1060 --tw 300 --min "$(calc "$level / 2")")"
if [ "${#marks[@]}" -lt 3 ]; then
    rig_fail "the mark at the sample's start came ${#marks[@]} times (${marks[*]}), expected 3 or more"
else
    rig_check_near "the first mark, at the onset" "${marks[0]}" "$t" 0.01
    rig_check_near "the second pass begins one length later" "$(calc "${marks[1]} - ${marks[0]}")" "$LEFT_SECONDS" 0.003
    rig_check_near "the third pass one length after that" "$(calc "${marks[2]} - ${marks[1]}")" "$LEFT_SECONDS" 0.003
fi
rig_finish
