#!/usr/bin/env bash
# Another client resizes the window to the largest size X allows, 32767 x
# 32767, far past what the GL context can draw (GL_MAX_VIEWPORT_DIMS): the
# program shrinks it back within that limit and draws on. A press then
# takes its volume from the new height, and after a resize back to 1024 x
# 768 the frame is whole and Escape ends the program with status 0.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
start_with_samples
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

window_size() { xwininfo -id "$WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }

xdotool windowsize "$WINDOW" 32767 32767
shrunk=""
for _ in $(seq 1 250); do
    is_running "$PROGRAM_PID" || { wait "$PROGRAM_PID" || fail "the program died with status $?"; }
    read -r width height <<<"$(window_size)"
    if [ "$width" -gt 1024 ] && [ "$width" -lt 32767 ] && [ "$height" -lt 32767 ]; then shrunk=yes; break; fi
    sleep 0.02
done
[ -n "$shrunk" ] || fail "the window stayed at $width x $height"
echo "the window was shrunk to $width x $height"

# The screen shows the window's top-left corner: its first line of text on
# the background; the divider and the second line lie beyond the screen.
screen_is() {
    local root
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    wait_for_frame "$root" --size 1280 1024 --text 20 20 "$1"
}
screen_is "Sound1: Volume is 0" || fail "no frame at the new size"
press_at 256 384
volume1=$(awk -v h="$height" 'BEGIN { printf "%.6g", 1 - 384 / h }')
screen_is "Sound1: Volume is $volume1" || fail "the press at the new size"

xdotool windowsize --sync "$WINDOW" 1024 768
app_frame 1024 768 "$volume1" 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "the frame after the size came back"
xdotool key Escape
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"
echo "shrunk to $width x $height, drew and took a press there, ended with 0"
