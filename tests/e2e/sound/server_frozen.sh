#!/usr/bin/env bash
# A sound server that stops answering (SIGSTOP, as a hung server) never
# freezes the program: it draws and takes presses in both halves (their
# text changes), and Escape ends it with status 0 within half a second of
# its window closing. One case per moment the server freezes:
#   running       never: the bound holds for an ordinary exit too
#   mid_run       while a left loop and a right voice play
#   before_start  before the program starts, so its device is still opening
#                 at the first press; once the server thaws, the loop that
#                 press started is heard without another press
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"
case_name=${1:?which case: running, mid_run or before_start}

rig_require_duet
rig_begin
xvfb_start
rig_start_sound
case $case_name in
    running | mid_run)
        rig_start_duet
        rig_presses_taken "left 256 384" "right 768 384"
        [ "$case_name" = running ] || pulse_freeze
        [ "$case_name" = running ] || rig_presses_taken "left 128 100" "right 896 600"
        ;;
    before_start)
        pulse_freeze
        rig_start_duet
        rig_presses_taken "left 256 384" "right 768 100"
        pulse_thaw
        sleep 2
        rig_stop_recording
        rig_checks <<'CHECKS'
        end = seconds()
        check("after the thaw, the left loop of the press made while frozen sounds",
              level(LEFT_BAND, start=end - 1, end=end - 0.2), at_least=0.25 * LEFT_RMS)
CHECKS
        ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
rig_escape
rig_wait_exit_after_window 10 0.5
rig_finish
