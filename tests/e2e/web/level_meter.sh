#!/usr/bin/env bash
# An app's audioIn in a page: examples/level_meter, built for the page
# (examples/web), hears the microphone the browser gives it.
# With the tone of tests/e2e/lib/level_meter.sh played into the sink and
# the sink's monitor as the default source (the browser is told to grant
# the microphone without asking), the capture runs, its context resumed by
# the first press, and the bar shows the tone's level as on the desktop
# (tests/e2e/package/stream_examples.sh). Escape ends it with status 0,
# and the console holds no error.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"
. "$(dirname "$0")/../lib/level_meter.sh"

rig_require_duet
rig_begin
xvfb_start
rig_start_sound
# With the monitor alone Chromium finds no microphone: the sink's monitor as a
# source of its own, the default one.
pactl load-module module-remap-source master="$PULSE_SINK.monitor" source_name=rig_microphone >/dev/null
pactl set-default-source rig_microphone
meter_tone_start
# The first frame: the background grey below the bar.
rig_start_duet level_meter.html 300 400 200,200,200

# "state context initialState blocks" of the page's capture.
capture_now() {
    web_do state >/dev/null
    python3 -c 'import json, sys
c = json.loads(sys.argv[1])["capture"]
print(*(c[k] for k in ("state", "context", "initialState", "blocks")) if c else "none")' "${WEB_ANSWER#ok }"
}
rig_press 300 300
waited=0
until read -r state context initial blocks <<<"$(capture_now)" && [ "$state" = 1 ] && [ "$blocks" -gt 0 ]; do
    [ "$waited" -lt 50 ] || break
    sleep 0.1
    waited=$(( waited + 1 ))
done
echo "- the capture: state $state (1: running), its context $context (made $initial), $blocks blocks taken"
[ "$state" = 1 ] && [ "$context" = running ] || rig_fail "the capture did not run"
sleep 1
meter_check_bar
rig_escape
rig_wait_exit 5
pulse_end_process "$METER_TONE_PID"
web_console "$RIG_DIR/console.txt"
errors=$(grep -c '^error' "$RIG_DIR/console.txt" || true)
echo "- error lines on the console: $errors, expected none"
[ "$errors" -eq 0 ] || { sed 's/^/    /' "$RIG_DIR/console.txt"; rig_fail "the page wrote errors"; }
rig_finish
