#!/usr/bin/env bash
# The rig itself, without the program: the samples played by PulseAudio's
# own player into the null sink come back from the monitor at their written
# level and pitch. When this fails, the other sound tests say nothing about
# the program.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_begin
rig_start_sound
paplay "$RIG_DIR/app/data/$LEFT_FILE"
paplay "$RIG_DIR/app/data/$RIGHT_FILE"
sleep 0.2
rig_stop_recording

left_band="--band 300 1000"
right_band="--band 1400 3100"
read -r -a left_on <<<"$(rig_steps rises $left_band --min 0.1)"
read -r -a right_on <<<"$(rig_steps rises $right_band --min 0.1)"
rig_check_count "the left sample starts once" 1 "${left_on[@]}"
rig_check_count "the right sample starts once" 1 "${right_on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish

# A player's new stream loses its first few milliseconds to the sink, so
# the windows start well after each onset.
l=${left_on[0]} r=${right_on[0]}
rig_check "left level as written (2%)" level --from "$(calc "$l + 0.05")" --to "$(calc "$l + 0.45")" \
    --expect "$LEFT_RMS" --tol 0.02
rig_check "left pitch as written (0.5%)" freq --band 300 600 --from "$(calc "$l + 0.05")" \
    --to "$(calc "$l + 0.45")" --expect "$LEFT_FREQ" --tol 0.005
rig_check "right level as written (2%)" level --from "$(calc "$r + 0.05")" --to "$(calc "$r + 0.55")" \
    --expect "$RIGHT_RMS" --tol 0.02
rig_check "silence after both" level --from "$(calc "$r + 0.62")" --at-most 0.0005
rig_finish
