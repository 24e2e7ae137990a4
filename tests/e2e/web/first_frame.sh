#!/usr/bin/env bash
# The page's first frame is the desktop window's, pixel for pixel: the
# background, the divider on column 512 over the full height, both volume
# lines; the canvas is 1024 x 768.
. "$(dirname "$0")/page.sh"
page_begin
page_start
app_frame 1024 768 0 0
page_frame_is "${FRAME[@]}" || { cat "$E2E_TMP/check.txt" >&2; fail "the first frame is not the expected one"; }
size=$(page_state 's["canvas"]["width"], s["canvas"]["height"], s["canvas"]["cssWidth"], s["canvas"]["cssHeight"]')
[ "$size" = "(1024, 768, 1024, 768)" ] || fail "canvas (pixels, then CSS pixels) $size, expected 1024 x 768 both"
echo "first frame as expected, canvas 1024 x 768"
