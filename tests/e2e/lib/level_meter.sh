# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the tone's process, ended by the scripts that source this
# examples/level_meter heard and seen, on the desktop and in a page: a tone
# of RMS 0.283 (-11.0 dBFS) played into the rig's sink, and the check that
# the meter's bar reaches where -11 dBFS lies (x 510 of its 20-620 span)
# and no further. Source it after sound_rig.sh.
#   meter_tone_start           the tone (20 s, longer than any test
#                              needs it) into the default sink;
#                              its player in METER_TONE_PID
#   meter_check_bar            the bar, through rig_pixel

meter_tone_start() {
    local tone=$RIG_DIR/tone.wav
    sox -n -r 48000 -c 2 -e floating-point -b 32 "$tone" synth 20 sine 660 vol 0.4
    paplay --latency-msec=20 "$tone" </dev/null >/dev/null 2>&1 &
    METER_TONE_PID=$!
}

meter_check_bar() {
    local inside outside
    inside=$(rig_pixel 480 80)
    outside=$(rig_pixel 540 80)
    echo "- the bar at x 480: $inside, expected 255,255,255 (drawn); at x 540: $outside, expected 200,200,200"
    [ "$inside" = "255,255,255" ] && [ "$outside" = "200,200,200" ] || rig_fail "the bar shows the tone's level"
}
