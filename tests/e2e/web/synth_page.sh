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

rig_press 160 360
pressed=$(rig_now)
sleep 0.8
web_do move 320 120 >/dev/null
middle=$(rig_now)
sleep 0.8
web_do move 480 120 >/dev/null
further=$(rig_now)
sleep 0.8
web_do state >/dev/null
mode=$(python3 -c 'import json, sys; a = json.loads(sys.argv[1])["audio"]; print(a["state"], a["mode"])' "${WEB_ANSWER#ok }")
late=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"].get("underruns"))' "${WEB_ANSWER#ok }")
echo "- while it plays: context $mode, expected running worklet (quanta the sine came too late for: $late)"
[ "$mode" = "running worklet" ] || rig_fail "the page does not play through its audio worklet"
rig_escape
rig_wait_exit 5
ended=$(rig_now)
ended_text=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["endedText"])' \
    "$(web_do state >/dev/null; echo "${WEB_ANSWER#ok }")")
echo "- the page says: $ended_text"
[ "$ended_text" = "The synth has ended." ] || rig_fail "the page does not say that the synth ended"
sleep 0.5
rig_stop_recording

rig_checks pressed="$pressed" middle="$middle" further="$further" ended="$ended" <<'CHECKS'
# A stretch of each position: from 0.2 s after the move (the page's
# latency, the sine's 10 ms glide) for half a second.
check("pressed: the pitch where the press moved the pointer",
      freq(band(100, 2000), start=pressed + 0.2, end=pressed + 0.7), expect=220, tol=0.01)
check("at the volume its height gives", level(start=pressed + 0.2, end=pressed + 0.7), expect=0.088388, tol=0.03)
check("the pitch at the middle of the canvas", freq(band(100, 2000), start=middle + 0.2, end=middle + 0.7),
      expect=440, tol=0.01)
check("at the volume the height gives", level(start=middle + 0.2, end=middle + 0.7), expect=0.265165, tol=0.03)
# The sine's own largest step between neighbouring samples (amplitude
# times 2 pi f / rate): a block lost or late (silence, then the sine
# again) steps far further.
check("held without a dropout or click", maxstep(start=middle + 0.2, end=middle + 0.7),
      at_most=1.05 * 0.265165 * 1.41421356 * 2 * 3.14159265 * 440 / RATE, in_real_time=True)
check("the pitch an octave up at three quarters across",
      freq(band(100, 2000), start=further + 0.2, end=further + 0.7), expect=880, tol=0.01)
check("at the same volume", level(start=further + 0.2, end=further + 0.7), expect=0.265165, tol=0.03)
check("held without a dropout or click", maxstep(start=further + 0.2, end=further + 0.7),
      at_most=1.05 * 0.265165 * 1.41421356 * 2 * 3.14159265 * 880 / RATE, in_real_time=True)
check("silent once the synth has ended", peak(start=ended + 0.2), at_most=0.001)
CHECKS
# The browser's own notes (a script processor is "deprecated") aside.
web_console "$RIG_DIR/console.txt"
grep -E '^(error|pageerror) |^warn Duet' "$RIG_DIR/console.txt" >"$RIG_DIR/complaints.txt" || true
echo "- errors and the page's warnings on the console: $(wc -l <"$RIG_DIR/complaints.txt"), expected none"
[ ! -s "$RIG_DIR/complaints.txt" ] || { sed 's/^/    /' "$RIG_DIR/complaints.txt"; rig_fail "the page complained"; }
rig_finish
