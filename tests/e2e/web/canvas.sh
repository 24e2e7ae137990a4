#!/usr/bin/env bash
# The canvas fills the page: resized to 800 x 600, it shows the frame of an
# 800 x 600 window, pixel for pixel. At a device-pixel ratio of 2 it is
# 1024 x 768 CSS pixels holding 2048 x 1536 pixels, and the program draws in
# the CSS pixels, its logical ones: the frame of a 1024 x 768 window with
# each of its pixels a sharp 2 x 2 block (the divider 2 pixels wide, the
# text its size at a ratio of 1), and a press at a CSS point is taken there.
. "$(dirname "$0")/page.sh"
page_begin
page_start
web_do resize 800 600
app_frame 800 600 0 0
wait_for_page_frame "${FRAME[@]}" || fail "the page at 800 x 600 does not show an 800 x 600 frame"
size=$(page_state 's["canvas"]["width"], s["canvas"]["height"], s["canvas"]["cssWidth"], s["canvas"]["cssHeight"]')
[ "$size" = "(800, 600, 800, 600)" ] || fail "canvas (pixels, then CSS pixels) $size after the resize"
web_page_stop
echo "resized: an 800 x 600 frame"

export DUET_WEB_SCALE=2
page_start
app_frame 1024 768 0 0
wait_for_page_frame "${FRAME[@]}" --scale 2 || fail "at a device-pixel ratio of 2 the frame is not 1024 x 768 in sharp 2 x 2 blocks"
size=$(page_state 's["canvas"]["width"], s["canvas"]["height"], s["canvas"]["cssWidth"], s["canvas"]["cssHeight"]')
[ "$size" = "(2048, 1536, 1024, 768)" ] || fail "canvas (pixels, then CSS pixels) $size at a ratio of 2"
web_do press 256 384
web_do press 768 100
app_frame 1024 768 0.5 0.869792
wait_for_page_frame "${FRAME[@]}" --scale 2 || fail "at a ratio of 2, presses at CSS points are not taken there"
echo "at a device-pixel ratio of 2: 2048 x 1536 pixels in 1024 x 768 CSS pixels, drawn in 2 x 2 blocks; presses mapped"
