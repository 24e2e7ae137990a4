#!/usr/bin/env bash
# The page may not start sound before a gesture: the audio context is
# suspended and nothing is rendered until the first press. That press, the
# one that resumes the context, is heard, from the sample's first frame
# (its mark at the start comes at the onset) at the press's level.
#
# The voices render in the page's audio worklet; with PAGE_WITHOUT_WORKLET=1
# the worklet's files are left out of the page, which then renders on its
# own thread with a script processor, says so once on the console, and is
# heard all the same. So does a page that is not a secure context, where
# browsers give no worklets at all (DUET_WEB_HOST: the page opened under
# a name of the loopback address other than localhost), and says why.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
expected_mode=worklet
no_worklet_because=
if [ "${PAGE_WITHOUT_WORKLET:-0}" = 1 ]; then
    rm "$RIG_DIR/app/duet-mixer.wasm" "$RIG_DIR/app/duet-mixer-worklet.js"
    expected_mode=processor
    # The browser's own lines for the files not found and for the script
    # processor, which Chromium calls deprecated.
    WEB_CONSOLE_ALLOW='^error Failed to load resource: .* 404 |^warn The ScriptProcessorNode is deprecated\.'
fi
if [ -n "${DUET_WEB_HOST:-}" ]; then
    # Not a secure context: no worklet at all.
    expected_mode=processor
    # shellcheck disable=SC2034 # read by web_page.sh's console check
    WEB_CONSOLE_ALLOW='^warn The ScriptProcessorNode is deprecated\.'
    no_worklet_because='not a secure context'
fi
xvfb_start
rig_start_sound
rig_start_duet
web_do state >/dev/null
audio=$(python3 -c 'import json, sys; a = json.loads(sys.argv[1])["audio"]; print(a["state"], a["blocks"])' "${WEB_ANSWER#ok }")
echo "- before the first press: context $audio (state, blocks rendered), expected suspended 0"
[ "$audio" = "suspended 0" ] || rig_fail "the audio context ran before any gesture"
rig_press 256 384
sleep 0.8
rig_stop_recording
web_do state >/dev/null
state=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"]["state"])' "${WEB_ANSWER#ok }")
echo "- after it: context $state, expected running"
[ "$state" = running ] || rig_fail "the press did not start the audio context"
mode=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["audio"]["mode"])' "${WEB_ANSWER#ok }")
echo "- rendering in the $mode, expected the $expected_mode"
[ "$mode" = "$expected_mode" ] || rig_fail "the page renders in the $mode"
web_console "$RIG_DIR/console.txt"
warnings=$(grep -c '^warn Duet: no audio worklet' "$RIG_DIR/console.txt" || true)
echo "- console lines saying there is no worklet: $warnings"
if [ "$expected_mode" = processor ]; then
    [ "$warnings" -eq 1 ] || rig_fail "expected one console line saying the page has no worklet"
    [ -z "$no_worklet_because" ] || grep -qF "warn Duet: no audio worklet ($no_worklet_because)" "$RIG_DIR/console.txt" ||
        rig_fail "the console does not say why: $no_worklet_because"
else
    [ "$warnings" -eq 0 ] || rig_fail "the worklet did not start"
fi
# Without crypto.subtle (not a secure context) the samples' package is
# checked by its size alone, which the page says.
checked_by_size=$(grep -c '^warn Duet: duet.data checked by its size alone' "$RIG_DIR/console.txt" || true)
echo "- console lines saying the package was checked by its size alone: $checked_by_size"
if [ -n "$no_worklet_because" ]; then
    [ "$checked_by_size" -eq 1 ] || rig_fail "expected one console line saying the package was checked by its size alone"
else
    [ "$checked_by_size" -eq 0 ] || rig_fail "a secure page checked its package by its size alone"
fi

rig_checks <<'CHECKS'
half = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=half / 2)
count("the first press is heard, once", on, 1)
require()
t = on[0]
check("at the press's level", level(start=t + 0.03, end=t + 0.4), expect=half, tol=0.02)
marks = rises(band(700, 1060, tw=300), min=half / 2)
count("a mark of the sample's start", marks, at_least=1)
near("from its first frame: the start's mark at the onset", marks[0], t, 0.01)
CHECKS
rig_finish
