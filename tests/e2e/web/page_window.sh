#!/usr/bin/env bash
# The canvas is the page's window: in a browser window of 900 x 600 (on the
# rig's Xvfb, chromium's own toolbar above the page) it fills the viewport,
# its divider at half the viewport's width, pixel for pixel, and a press at
# its bottom right corner is taken there (the height's last row: a volume
# of 1 / height). Resized through the X server (xdotool, as a window
# manager would), it follows, and again.
#
# With a scale (the first argument, default 1) the screen is that dense
# (--force-device-scale-factor): the window and the viewport are as many
# CSS pixels, the canvas's drawable holds scale x scale pixels for each,
# and the frame is the same one in logical pixels, each a sharp block.
. "$(dirname "$0")/page.sh"
scale=${1:-1}
export DUET_WEB_SCALE=$scale DUET_WEB_WINDOW=900,600
page_begin
xvfb_start -screen 0 2560x1600x24
page_start

# Float arithmetic as the program's (ofMap in float), written as its text.
volume_at_bottom() {
    python3 -c 'import struct, sys; h = int(sys.argv[1]); print("%g" % struct.unpack("f", struct.pack("f", 1 / h))[0])' "$1"
}

# The canvas against the viewport now, its frame, and a press at its
# bottom right corner.
check_fills() {
    local what=$1 width height viewport sizes deadline=$(( $(date +%s) + 10 ))
    while :; do
        viewport=$(page_state 's["viewport"]["width"], s["viewport"]["height"]')
        read -r width height <<<"$(echo "$viewport" | tr -d '(),')"
        sizes=$(page_state 's["canvas"]["cssWidth"], s["canvas"]["cssHeight"], s["canvas"]["width"], s["canvas"]["height"]')
        [ "$sizes" = "($width, $height, $(( width * scale )), $(( height * scale )))" ] && break
        [ "$(date +%s)" -le "$deadline" ] || fail "$what: canvas (CSS pixels, then pixels) $sizes in a viewport of $width x $height"
        sleep 0.1
    done
    echo "$what: the canvas fills the viewport, $width x $height ($(( width * scale )) x $(( height * scale )) pixels)"
    app_frame "$width" "$height" "$2" "$3"
    wait_for_page_frame "${FRAME[@]}" --scale "$scale" || fail "$what: the frame is not that of a $width x $height window"
    web_do press $(( width - 2 )) $(( height - 1 ))
    local volume
    volume=$(volume_at_bottom "$height")
    app_frame "$width" "$height" "$2" "$volume"
    wait_for_page_frame "${FRAME[@]}" --scale "$scale" ||
        fail "$what: a press at the bottom right corner did not set the volume to $volume"
    echo "$what: a press at ($(( width - 2 )), $(( height - 1 ))) sets the volume to $volume"
    LAST_VOLUME=$volume
}

check_fills "at 900 x 600" 0 0
window=$(xdotool search --onlyvisible --name '^Duet' | head -n1)
[ -n "$window" ] || fail "no browser window to resize"
xdotool windowsize --sync "$window" $(( 700 * scale )) $(( 500 * scale ))
check_fills "resized to 700 x 500" 0 "$LAST_VOLUME"
xdotool windowsize --sync "$window" $(( 1100 * scale )) $(( 800 * scale ))
check_fills "resized to 1100 x 800" 0 "$LAST_VOLUME"
