#!/usr/bin/env bash
# The bars of what plays in a page (examples/spectrum, its page
# examples/web), as on the desktop (tests/e2e/package/spectrum_example.sh):
# with Duet's samples in the page's data package, a press in the left half
# at speed 1 starts the audio and loops the WAV, whose 1244 Hz makes bar 14
# the tallest: the spectrum of what the page's audio worklet played, sent
# back to the page. A key stops every sound and the bars fall to nothing;
# before any press no bar stands. Escape ends it.
set -euo pipefail
here=$(dirname "$0")
. "$here/../lib/sound_rig.sh"
. "$here/../lib/spectrum_bars.sh"

rig_require_duet
rig_begin
# Duet's own samples in place of the rig's fixture tones of the same names.
cp "${DUET_DATA:?}"/* "$RIG_DIR/app/data/"
xvfb_start
rig_start_sound
# The first frame: the background grey where no bar stands.
rig_start_duet spectrum.html 1000 700 200,200,200

web_do state >/dev/null
BARS_BOTTOM=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["canvas"]["height"] - 1)' "${WEB_ANSWER#ok }")
BARS_SHOT=web_shot_ppm

bars_are --none >"$RIG_DIR/bars.txt" || { cat "$RIG_DIR/bars.txt"; rig_fail "bars stood before any sound"; }
rig_press 256 100
wait_for_bars --tallest 14
web_do key Space >/dev/null
wait_for_bars --none
rig_escape
rig_wait_exit 5
rig_finish
