#!/usr/bin/env bash
# The program's stream on a sink that takes it as fast as it is rendered
# (as a stopped server's null sink does for a while when it goes on,
# catching its clock up), for a second: its device calls back far ahead of
# real time. Then the server is killed and Escape pressed: the seconds
# rendered ahead do not hold the program up (its clock, taking over from
# the lost device, would wait for them to run out), and it ends within half
# a second of its window closing, with status 0.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
xvfb_start
# The sink comes once the program is up and its loop plays (on its clock):
# rendering as fast as it can, the program would starve the rig's own tools
# on a machine of two cores.
pulse_start_server "$RIG_DIR"
pulse_open_to_clients
rig_start_duet
rig_presses_taken "left 256 384"
pulse_load_unpaced_sink
rig_wait_for_stream "the sink's coming"
sleep 1
pulse_kill_server
sleep 0.2
is_running "$DUET_PID" || { rig_fail "the program died with the server"; rig_finish; }
rig_escape
rig_wait_exit_after_window 10 0.5
rig_finish
