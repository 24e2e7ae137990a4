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
middle=$(rig_now)
sleep 0.8
xdotool mousemove --window "$DUET_WINDOW" 480 120
further=$(rig_now)
sleep 0.8
rig_escape
rig_wait_exit 5
rig_stop_recording
rig_checks middle="$middle" further="$further" <<'CHECKS'
check("the pitch at the middle of the window", freq(band(100, 2000), start=middle + 0.2, end=middle + 0.7),
      expect=440, tol=0.01)
check("at the volume the height gives", level(start=middle + 0.2, end=middle + 0.7), expect=0.265165, tol=0.03)
check("the pitch an octave up at three quarters across", freq(band(100, 2000), start=further + 0.2,
      end=further + 0.7), expect=880, tol=0.01)
CHECKS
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
