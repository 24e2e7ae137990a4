#!/usr/bin/env bash
# An app's own sound in a page: the synthesizer (examples/synth, its page
# examples/web) makes a sine in its audioOut, which the page's thread
# renders ahead and queues in the audio worklet, mixed in with the voices.
# Heard as on the desktop (tests/e2e/package/stream_examples.sh): 440 Hz
# at the middle of its 640 x 480 canvas and 880 Hz at three quarters
# across, at the volume the height gives (0.75 at a quarter down: RMS
# 0.265), without a dropout or a click while it holds. Escape ends it: the
# page says so and the sound stops.
#
# The press that starts the audio moves the pointer first, as a hand does,
# and the sine follows it: pressed at a quarter across and three quarters
# down, the sine starts at 220 Hz, volume 0.25 (RMS 0.088), distinct from
# both of the moves' pitches.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
xvfb_start
rig_start_sound
# The first frame: the background grey in the canvas's far corner. The
# canvas fills the page, which is made the size of the window the
# synthesizer asks for.
rig_start_duet synth.html 630 470 200,200,200
web_do resize 640 480 >/dev/null
for _ in $(seq 50); do
    web_do state >/dev/null
    [ "$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["canvas"]["width"])' "${WEB_ANSWER#ok }")" = 640 ] && break
    sleep 0.1
done

web_do state >/dev/null
before=$(python3 -c 'import json, sys; s = json.loads(sys.argv[1]); c = s["canvas"]
print(c["width"], c["height"], s["audio"]["state"])' "${WEB_ANSWER#ok }")
echo "- before the first press: canvas and context $before, expected 640 480 suspended"
[ "$before" = "640 480 suspended" ] || { rig_fail "the page is not the synthesizer's, waiting for a press"; rig_finish; }

now() { calc "${EPOCHREALTIME/,/.} - $PULSE_RECORD_T0"; }
rig_press 160 360
pressed=$(now)
sleep 0.8
web_do move 320 120 >/dev/null
middle=$(now)
sleep 0.8
web_do move 480 120 >/dev/null
further=$(now)
sleep 0.8
web_do state >/dev/null
mode=$(python3 -c 'import json, sys; a = json.loads(sys.argv[1])["audio"]; print(a["state"], a["mode"])' "${WEB_ANSWER#ok }")
late=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"].get("underruns"))' "${WEB_ANSWER#ok }")
echo "- while it plays: context $mode, expected running worklet (quanta the sine came too late for: $late)"
[ "$mode" = "running worklet" ] || rig_fail "the page does not play through its audio worklet"
rig_escape
rig_wait_exit 5
ended=$(now)
ended_text=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["endedText"])' \
    "$(web_do state >/dev/null; echo "${WEB_ANSWER#ok }")")
echo "- the page says: $ended_text"
[ "$ended_text" = "The synth has ended." ] || rig_fail "the page does not say that the synth ended"
sleep 0.5
rig_stop_recording

# A stretch of each position: from 0.2 s after the move (the page's
# latency, the sine's 10 ms glide) for half a second.
stretch() { echo --from "$(calc "$1 + 0.2")" --to "$(calc "$1 + 0.7")"; }
read -r -a at_pressed <<<"$(stretch "$pressed")"
read -r -a at_middle <<<"$(stretch "$middle")"
read -r -a at_further <<<"$(stretch "$further")"
# The sine's own largest step between neighbouring samples: a block lost
# or late (silence, then the sine again) steps far further.
own_step() { calc "$2 * 1.41421356 * 2 * 3.14159265 * $1 / $RATE"; }
rig_check "pressed: the pitch where the press moved the pointer" freq "${at_pressed[@]}" \
    --band 100 2000 --expect 220 --tol 0.01
rig_check "at the volume its height gives" level "${at_pressed[@]}" --expect 0.088388 --tol 0.03
rig_check "the pitch at the middle of the canvas" freq "${at_middle[@]}" --band 100 2000 --expect 440 --tol 0.01
rig_check "at the volume the height gives" level "${at_middle[@]}" --expect 0.265165 --tol 0.03
rig_check_in_real_time "held without a dropout or click" maxstep "${at_middle[@]}" \
    --at-most "$(calc "1.05 * $(own_step 440 0.265165)")"
rig_check "the pitch an octave up at three quarters across" freq "${at_further[@]}" \
    --band 100 2000 --expect 880 --tol 0.01
rig_check "at the same volume" level "${at_further[@]}" --expect 0.265165 --tol 0.03
rig_check_in_real_time "held without a dropout or click" maxstep "${at_further[@]}" \
    --at-most "$(calc "1.05 * $(own_step 880 0.265165)")"
rig_check "silent once the synth has ended" peak --from "$(calc "$ended + 0.2")" --at-most 0.001
# The browser's own notes (a script processor is "deprecated") aside.
web_console "$RIG_DIR/console.txt"
grep -E '^(error|pageerror) |^warn Duet' "$RIG_DIR/console.txt" >"$RIG_DIR/complaints.txt" || true
echo "- errors and the page's warnings on the console: $(wc -l <"$RIG_DIR/complaints.txt"), expected none"
[ ! -s "$RIG_DIR/complaints.txt" ] || { sed 's/^/    /' "$RIG_DIR/complaints.txt"; rig_fail "the page complained"; }
rig_finish
