#!/usr/bin/env bash
# Three right presses a quarter second apart, all at (768, 384) (volume 0.5,
# speed 1: each press also gives those to the voice before it, which keeps
# them unchanged), over the left loop from a press at (256, 384). Three
# voices overlap: three onsets, each voice ends one sample length after its
# onset, and while they overlap their powers add (the sweeps sit hundreds of
# hertz apart): 1, sqrt 2, sqrt 3, sqrt 2, 1 times one voice's level. The
# left loop goes on under them unchanged.
# Tolerances: level 2 %, ends 5 ms, what is left in the right band after
# the last end 3 % of a voice (see there).
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.3
start=${EPOCHREALTIME/,/.}
for press in 0 1 2; do
    rig_sleep_until "$start" "$(calc "0.25 * $press")"
    rig_press 768 384
done
sleep 1.0
rig_stop_recording

voice=$(calc "0.5 * $RIGHT_RMS")
left=$(calc "0.5 * $LEFT_RMS")
smallest=$(calc "0.4 * (sqrt(3) - sqrt(2)) * $voice")
read -r -a on <<<"$(rig_steps rises "${RIGHT_BAND[@]}" --min "$smallest")"
read -r -a off <<<"$(rig_steps falls "${RIGHT_BAND[@]}" --min "$smallest")"
rig_check_count "three onsets" 3 "${on[@]}"
rig_check_count "three ends" 3 "${off[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish

for i in 0 1 2; do
    rig_check_near "voice $((i + 1)) ends at the sample's end" "$(calc "${off[i]} - ${on[i]}")" "$RIGHT_SECONDS" 0.005
done
# Between neighbouring steps (onsets +1, ends -1), how many voices sound.
most=0 count=0 previous=""
while read -r at change; do
    if [ "$count" -gt 0 ] && ! awk "BEGIN { exit !($at - $previous >= 0.06) }"; then
        rig_fail "$count voice(s) sounded together for less than 0.06 s, too short to measure (the presses' schedule slipped)"
    elif [ "$count" -gt 0 ]; then
        rig_check "$count voice(s): sqrt $count times one voice's level" level "${RIGHT_BAND[@]}" \
            --from "$(calc "$previous + 0.02")" --to "$(calc "$at - 0.02")" \
            --expect "$(calc "sqrt($count) * $voice")" --tol 0.02
    fi
    count=$(( count + change )) previous=$at
    [ "$count" -le "$most" ] || most=$count
done < <({ for t in "${on[@]}"; do echo "$t 1"; done; for t in "${off[@]}"; do echo "$t -1"; done; } | sort -n)
[ "$most" -eq 3 ] || rig_fail "at most $most voices sounded together, expected 3 (onsets ${on[*]})"
# The left loop alone leaves up to about 1.3 % of a voice's level in the
# right band: its 880 Hz mark joins the 440 Hz tone at a kink (whole
# cycles, but the slope doubles), and what spreads from those kinks reaches
# 1.4 kHz. Where the window falls on the loop moves it between 0.2 % and
# 1.3 % from run to run; a voice still sounding at a tenth of its level
# would stand at 10 %.
rig_check "after the last end, no right voice" level "${RIGHT_BAND[@]}" --from "$(calc "${off[2]} + 0.03")" \
    --at-most "$(calc "0.03 * $voice")"

rig_check "the left loop under them, at its level" level "${LEFT_BAND[@]}" --from "${on[0]}" --to "${off[2]}" \
    --expect "$left" --tol 0.02
rig_check "the left loop under them, at its pitch" freq --band 300 600 --from "${on[0]}" --to "${off[2]}" \
    --expect "$LEFT_FREQ" --tol 0.005
rig_check "the left loop after them, at its level" level "${LEFT_BAND[@]}" --from "$(calc "${off[2]} + 0.03")" \
    --expect "$left" --tol 0.02
rig_finish
