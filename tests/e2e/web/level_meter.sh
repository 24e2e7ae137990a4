#!/usr/bin/env bash
# An app's audioIn in a page: examples/level_meter, built for the page
# (examples/web), hears the microphone the browser gives it.
# With the tone of tests/e2e/lib/level_meter.sh played into the sink and
# the sink's monitor as the default source (the browser is told to grant
# the microphone without asking), the capture runs, its context resumed by
# the first press, and the bar shows the tone's level as on the desktop
# (tests/e2e/package/stream_examples.sh), and holds through a second in
# which the page's thread is busy. Escape ends it with status 0,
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

# "state context initialState blocks mode frames breaks" of the page's
# capture: the last two what its worklet gave (the page driver watches).
capture_now() {
    web_do state >/dev/null
    python3 -c 'import json, sys
c = json.loads(sys.argv[1])["capture"]
print(*(c[k] for k in ("state", "context", "initialState", "blocks", "mode")),
      c["watched"]["frames"], c["watched"]["breaks"]) if c else print("none")' "${WEB_ANSWER#ok }"
}
rig_press 300 300
waited=0
until read -r state context initial blocks mode _ _ <<<"$(capture_now)" && [ "$state" = 1 ] && [ "$blocks" -gt 0 ]; do
    [ "$waited" -lt 50 ] || break
    sleep 0.1
    waited=$(( waited + 1 ))
done
echo "- the capture: state $state (1: running), its context $context (made $initial), through its $mode, $blocks blocks taken"
[ "$state" = 1 ] && [ "$context" = running ] && [ "$mode" = worklet ] || rig_fail "the capture did not run in its worklet"
sleep 1
meter_check_bar

# The page's thread held for a second: the tone comes in late but whole,
# without a break (a script processor's reused buffers made some 24 then).
read -r _ _ _ _ _ frames_before breaks_before <<<"$(capture_now)"
web_do busy 1000 >/dev/null
sleep 1
read -r _ _ _ _ _ frames_after breaks_after <<<"$(capture_now)"
echo "- a busy second, and one after: $(( frames_after - frames_before )) frames of the tone taken, $(( breaks_after - breaks_before )) breaks in them, expected at least 72000 and none"
# Firefox's own capture of the rig's source breaks now and then, the page
# busy or not (3 breaks in one run of five of a quiet second): there the
# breaks are only shown, the frames still counted.
if [ "${DUET_WEB_BROWSER:-chromium}" = firefox ]; then
    [ $(( frames_after - frames_before )) -ge 72000 ] || rig_fail "the capture lost frames while the page was busy"
else
    [ $(( frames_after - frames_before )) -ge 72000 ] && [ "$breaks_after" -eq "$breaks_before" ] ||
        rig_fail "the capture lost or spoilt frames while the page was busy"
fi
rig_escape
rig_wait_exit 5
pulse_end_process "$METER_TONE_PID"
web_console "$RIG_DIR/console.txt"
errors=$(grep -c '^error' "$RIG_DIR/console.txt" || true)
echo "- error lines on the console: $errors, expected none"
[ "$errors" -eq 0 ] || { sed 's/^/    /' "$RIG_DIR/console.txt"; rig_fail "the page wrote errors"; }
rig_finish
