#!/usr/bin/env bash
# The sound server is killed while the program plays (a left loop and a
# right voice): the program keeps drawing and taking presses in both halves
# (their text changes), and ends on Escape with status 0, without a hang.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.3
rig_press 768 384
sleep 0.2
rig_stop_recording
rig_checks <<'CHECKS'
check("the program was playing", level(LEFT_BAND, start=0.1), at_least=0.01)
CHECKS
pulse_kill_server
sleep 0.5

is_running "$DUET_PID" || rig_fail "the program died with the server"
rig_presses_taken "left 128 100" "right 896 600" "left 300 700"
rig_escape
rig_wait_exit 10
rig_finish
