#!/usr/bin/env bash
# A second left press, at (384, 100): volume 1 - 100/768 = 668/768, speed
# 384/256 = 1.5. The voice of the first press (at 0.5, speed 1) is gone:
# one voice sounds, not two, at 668/768 of the sample's level and 1.5 times
# its pitch, from the sample's start (the mark at the onset, then every
# length / 1.5).
# Tolerances: level 2 %, pitch 0.5 %, mark times 10 ms, their spacing 3 ms.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.7
rig_press 384 100
sleep 1.0
rig_stop_recording

first=$(calc "0.5 * $LEFT_RMS")
second=$(calc "668 / 768 * $LEFT_RMS")
pitch=$(calc "1.5 * $LEFT_FREQ")
read -r -a on <<<"$(rig_steps rises --band 610 710 --min "$(calc "$second / 2")")"
rig_check_count "the new voice starts once" 1 "${on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
t=${on[0]}
# The old tone pauses for the mark at every pass, so look for its end only
# near the new onset.
read -r -a off <<<"$(rig_steps falls --band 390 490 --min "$(calc "$first / 2")" \
    --from "$(calc "$t - 0.1")" --to "$(calc "$t + 0.1")")"
rig_check_count "the old voice stops once, near the new onset" 1 "${off[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
rig_check_near "the old voice stops as the new one starts" "${off[0]}" "$t" 0.01

rig_check "the old voice is gone" level --band 390 490 --from "$(calc "$t + 0.03")" \
    --at-most "$(calc "0.01 * $first")"
rig_check "one voice, at 668/768 of the sample's level on both channels" level \
    --from "$(calc "$t + 0.03")" --to "$(calc "$t + 0.3")" --expect "$second" --tol 0.02
rig_check "1.5 times the sample's pitch" freq --band 550 770 \
    --from "$(calc "$t + 0.03")" --to "$(calc "$t + 0.3")" --expect "$pitch" --tol 0.005

read -r -a marks <<<"$(rig_steps rises --band 1150 1490 --tw 300 --min "$(calc "$second / 2")")"
pass=$(calc "$LEFT_SECONDS / 1.5")
if [ "${#marks[@]}" -lt 2 ]; then
    rig_fail "the mark at the sample's start came ${#marks[@]} times (${marks[*]}), expected 2 or more"
else
    rig_check_near "the mark at the onset: the new voice starts at the sample's start" "${marks[0]}" "$t" 0.01
    rig_check_near "the next pass begins length / 1.5 later" "$(calc "${marks[1]} - ${marks[0]}")" "$pass" 0.003
fi
rig_finish
