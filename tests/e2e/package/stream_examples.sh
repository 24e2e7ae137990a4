#!/usr/bin/env bash
# The two sound-stream examples, configured against the installed package
# alone and built outside this tree, run as a user runs them:
# - examples/synth: its sine follows the mouse, 440 Hz at the middle of the
#   window and 880 Hz at three quarters across, at the volume the height
#   gives (0.75 at a quarter down: RMS 0.265), heard through the server;
# - examples/level_meter: with a tone of RMS 0.283 (-11.0 dBFS) played into
#   the sink and the sink's monitor as the microphone, the window draws the
#   bar out to where -11 dBFS lies (x 510 of its 20-620 span) and no further.
# Each ends on Escape with status 0.
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/sound_rig.sh"
. "$here/installed.sh"
. "$here/../lib/level_meter.sh"
unset DUET

rig_begin
install_duet "$RIG_DIR/prefix"
for example in synth level_meter; do
    build_example "$example" "$RIG_DIR/$example"
done

xvfb_start
rig_start_sound
pactl set-default-source "$PULSE_SINK.monitor"

# The synthesizer.
RIG_PROGRAM=$(duet_copy_into "$RIG_DIR/synth/synth" "$RIG_DIR/app")
rig_start_duet
xdotool mousemove --window "$DUET_WINDOW" 320 120
middle=$(calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0")
sleep 0.8
xdotool mousemove --window "$DUET_WINDOW" 480 120
further=$(calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0")
sleep 0.8
rig_escape
rig_wait_exit 5
rig_stop_recording
rig_check "the pitch at the middle of the window" freq --from "$(calc "$middle + 0.2")" --to "$(calc "$middle + 0.7")" \
    --band 100 2000 --expect 440 --tol 0.01
rig_check "at the volume the height gives" level --from "$(calc "$middle + 0.2")" --to "$(calc "$middle + 0.7")" \
    --expect 0.265165 --tol 0.03
rig_check "the pitch an octave up at three quarters across" freq --from "$(calc "$further + 0.2")" \
    --to "$(calc "$further + 0.7")" --band 100 2000 --expect 880 --tol 0.01
rig_check_printed_nothing

# The level meter.
meter_tone_start
RIG_PROGRAM=$(duet_copy_into "$RIG_DIR/level_meter/level_meter" "$RIG_DIR/app")
rig_start_duet
sleep 1
meter_check_bar
rig_escape
rig_wait_exit 5
pulse_end_process "$METER_TONE_PID"
rig_check_printed_nothing
rig_finish
