#!/usr/bin/env bash
# The canvas follows the page: resized to 800 x 600, it shows the frame of
# an 800 x 600 window, pixel for pixel. And at a device-pixel ratio of 2 it
# is 1024 x 768 CSS pixels holding 2048 x 1536 pixels, each drawn sharp: the
# frame of a 2048 x 1536 window, pixel for pixel (the kit's pixels are the
# screen's, as on a desktop of that density).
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
app_frame 2048 1536 0 0
wait_for_page_frame "${FRAME[@]}" || fail "at a device-pixel ratio of 2 the frame is not a sharp 2048 x 1536 one"
size=$(page_state 's["canvas"]["width"], s["canvas"]["height"], s["canvas"]["cssWidth"], s["canvas"]["cssHeight"]')
[ "$size" = "(2048, 1536, 1024, 768)" ] || fail "canvas (pixels, then CSS pixels) $size at a ratio of 2"
echo "at a device-pixel ratio of 2: 2048 x 1536 pixels in 1024 x 768 CSS pixels"
