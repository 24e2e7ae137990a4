#!/usr/bin/env bash
# After the window is resized to an odd width, the divider and the second
# text follow the new half (1001 / 2 = 500).
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
start_with_samples
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

xdotool windowsize --sync "$WINDOW" 1001 700
app_frame 1001 700 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "the frame did not follow the new size"

# A press uses the size at the moment of the press: x = 500 is the right half.
press_at 500 350
app_frame 1001 700 0 0.5
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "a press at the new divider"
echo "resized frame as expected"
