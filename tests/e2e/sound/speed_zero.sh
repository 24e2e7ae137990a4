#!/usr/bin/env bash
# A press at the left edge of a half sets speed 0: that voice is silent and
# nothing else is disturbed. Both halves, in turn:
#   a right voice at (768, 384) sounds; a left press at (0, 192) adds no
#   sound and the right voice sounds on to its end at its level;
#   then a left loop from (256, 384); a right press at (512, 192) adds no
#   sound and the loop goes on at its level and pitch, with no click.
# Each silent press shows it was taken: its half's text changes to 0.75.
# Tolerances: level 2 %, pitch 0.5 %, end 5 ms; "silent" below 2-3 % of a
# voice.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 768 384
sleep 0.15
rig_presses_taken "left 0 192"
sleep 0.8
rig_press 256 384
sleep 0.4
rig_presses_taken "right 512 192"
sleep 0.8
rig_stop_recording

voice=$(calc "0.5 * $RIGHT_RMS")
left=$(calc "0.5 * $LEFT_RMS")
read -r -a right_on <<<"$(rig_steps rises "${RIGHT_BAND[@]}" --min "$(calc "$voice / 2")")"
read -r -a right_off <<<"$(rig_steps falls "${RIGHT_BAND[@]}" --min "$(calc "$voice / 2")")"
read -r -a left_on <<<"$(rig_steps rises "${LEFT_BAND[@]}" --min "$(calc "$left / 2")")"
rig_check_count "one right voice sounds (the one at speed 0 makes no onset)" 1 "${right_on[@]}"
rig_check_count "and ends once" 1 "${right_off[@]}"
rig_check_count "one left voice sounds (the one at speed 0 makes no onset)" 1 "${left_on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
r=${right_on[0]} f=${right_off[0]} l=${left_on[0]}

# Silence is judged over all the left sample could sound at any slow speed
# (up to 1000 Hz), and, for the right, outside the left loop's band. The
# other sample's onsets, ends and mark edges leak up to about 1.5 % of a
# voice into these bands; a voice that sounds reads tens of times more.
rig_check "left at speed 0: silent" level --band 0 1000 --to "$(calc "$l - 0.03")" \
    --at-most "$(calc "0.02 * $left")"
rig_check "the right voice sounds on at its level" level "${RIGHT_BAND[@]}" \
    --from "$(calc "$r + 0.02")" --to "$(calc "$f - 0.02")" --expect "$voice" --tol 0.02
rig_check_near "and ends at the sample's end" "$(calc "$f - $r")" "$RIGHT_SECONDS" 0.005

for band in "0 250" "1400 20000"; do
    rig_check "right at speed 0: silent ($band Hz)" level --band $band --from "$(calc "$l + 0.03")" \
        --at-most "$(calc "0.03 * $voice")"
done
rig_check "the left loop goes on at its level" level --from "$(calc "$l + 0.03")" \
    --to "$(calc "$l + 1.1")" --expect "$left" --tol 0.02
rig_check "and at its pitch" freq --band 300 600 --from "$(calc "$l + 0.03")" \
    --to "$(calc "$l + 1.1")" --expect "$LEFT_FREQ" --tol 0.005
# The loop's own largest step is at its mark, the fastest part of the sample.
own=$(calc "0.5 * $LEFT_AMPLITUDE * 2 * 3.14159265 * $LEFT_MARK_FREQ / $RATE")
rig_check_in_real_time "and without a click" maxstep --from "$(calc "$l + 0.03")" --to "$(calc "$l + 1.1")" \
    --at-most "$(calc "1.05 * $own")"
rig_finish
