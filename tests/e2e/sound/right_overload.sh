#!/usr/bin/env bash
# Eight right presses in quick succession near the top, at (768, 20)
# (volume 1 - 20/768, about 0.97, speed 1): eight voices of the sweep
# overlap, and their sum goes well past full scale (up to 8 × 0.3 × 0.97).
# The program's limiter keeps it at its ceiling, -1 dBFS, without a flat
# top: no two neighbouring samples at full scale, where clamping the raw
# sum to [-1, 1] leaves runs of them.
# Tolerances: the ceiling to 1e-5 (float through the server unchanged).
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

ceiling=0.891251

rig_start_all
start=${EPOCHREALTIME/,/.}
for press in 0 1 2 3 4 5 6 7; do
    rig_sleep_until "$start" "$(calc "0.06 * $press")"
    rig_press 768 20
done
sleep 1.2
rig_stop_recording

rig_check "loud: the voices overlap up to the ceiling" peak --at-least "$(calc "0.95 * $ceiling")"
rig_check "never past the ceiling" peak --at-most "$(calc "$ceiling + 0.00001")"
rig_check "no flat tops: no two neighbouring samples at full scale" flattop --at-most 1
rig_finish
