#!/usr/bin/env bash
# The sound server has no sink, from the start (a minimal server, a
# container's) or because its only sink is unloaded while the left loop
# plays: the program keeps running, draws and takes presses, and once a
# sink appears its loop is heard again without another press; Escape ends
# it with status 0, and nothing is printed.
#   server_without_sink.sh from_start | unloaded
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"
case=${1:?usage: server_without_sink.sh from_start|unloaded}

rig_require_duet
rig_begin
xvfb_start
if [ "$case" = from_start ]; then
    pulse_start_server "$RIG_DIR"
    pulse_open_to_clients
    rig_start_duet
    rig_presses_taken "left 256 384" "right 768 600"
else
    rig_start_sound
    rig_start_duet
    rig_press 256 384
    sleep 0.6
    rig_stop_recording
    rig_checks <<'CHECKS'
    check("the loop plays before the sink goes", level(LEFT_BAND, start=0.1), at_least=0.5 * LEFT_RMS / 4)
CHECKS
    pulse_unload_sink
fi
# The program tries to open a device again and again meanwhile.
sleep 2.5
is_running "$DUET_PID" || { rig_fail "the program died without a sink"; rig_finish; }
rig_presses_taken "right 896 300"

pulse_load_sink
RIG_RECORDING=$RIG_DIR/after.wav
pulse_record_start "$RIG_RECORDING"
rig_wait_for_stream "the sink's coming"
back_at=$STREAM_BACK_AT
sleep 1.2
rig_stop_recording
rig_checks back_at="$back_at" <<'CHECKS'
check("the loop sounds again without a press", level(LEFT_BAND, start=back_at + 0.5, end=back_at + 1.1),
      expect=0.5 * LEFT_RMS, tol=0.05)
CHECKS

rig_escape
rig_wait_exit 10
rig_check_printed_nothing
rig_finish
