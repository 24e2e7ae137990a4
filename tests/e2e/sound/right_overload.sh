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
for at in 0 0.06 0.12 0.18 0.24 0.30 0.36 0.42; do
    rig_sleep_until "$start" "$at"
    rig_press 768 20
done
sleep 1.2
rig_stop_recording

rig_checks ceiling="$ceiling" <<'CHECKS'
check("loud: the voices overlap up to the ceiling", peak(), at_least=0.95 * ceiling)
check("never past the ceiling", peak(), at_most=ceiling + 0.00001)
check("no flat tops: no two neighbouring samples at full scale", flattop(), at_most=1)
CHECKS
rig_finish
