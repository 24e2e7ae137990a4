#!/usr/bin/env bash
# On a screen scaled 2 (an X server whose resources say Xft.dpi: 192, which
# GLFW reads as a content scale of 2) the window asked for at 1024 x 768 is
# 2048 x 1536 device pixels, drawn in 1024 x 768 logical ones: the divider
# and each font pixel a 2 x 2 block, the text where it is at scale 1, and a
# press at device pixel (2 x, 2 y) is the press at (x, y).
. "$(dirname "$0")/../lib/app.sh"
e2e_begin -screen 0 2560x1600x24
echo "Xft.dpi: 192" | xrdb -merge
start_with_samples
read -r width height < <(xwininfo -id "$WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
echo "window: $width x $height device pixels"
[ "$width x $height" = "2048 x 1536" ] || fail "the window is $width x $height, expected 2048 x 1536"
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" --scale 2 || fail "the first frame is not 1024 x 768 at scale 2"

while read -r x y volume1 volume2; do
    press_at $(( 2 * x )) $(( 2 * y ))
    app_frame 1024 768 "$volume1" "$volume2"
    wait_for_frame "$WINDOW" "${FRAME[@]}" --scale 2 || fail "after a press at ($x, $y) (device pixels doubled)"
    echo "press at ($x, $y): $volume1, $volume2"
done <<'CASES'
256 384 0.5 0
768 100 0.5 0.869792
512 767 0.5 0.00130208
CASES
