# shellcheck shell=bash
# What the program shows and how a test drives it, for the window and fault
# tests: the libraries, the expected frame, starting the program and the
# steps of an ordinary run. Expects DUET (the program), DUET_DATA (its
# samples) and FRAME_CHECK (tests/e2e/window/frame_check.cpp) in the
# environment. Source it: . "$(dirname "$0")/../lib/app.sh"
set -euo pipefail
: "${DUET:?}" "${DUET_DATA:?}"
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
. "$RIG_LIB/program.sh"

# Sets FRAME to the duet_frame_check options for the whole window: the
# divider at half the width, the two volume lines on the baseline y = 20.
app_frame() {
    local width=$1 height=$2 volume1=$3 volume2=$4
    local half=$(( width / 2 ))
    FRAME=(--size "$width" "$height" --line "$half"
        --text 20 20 "Sound1: Volume is $volume1"
        --text $(( half + 20 )) 20 "Sound2: Volume is $volume2")
}

# The started program's window, waited for. Sets WINDOW.
find_window() {
    WINDOW=$(x_window_of "$PROGRAM_PID" 20) || { cat "$E2E_TMP/stderr.txt" >&2; fail "no window appeared"; }
}

# The program, copied beside a copy of its samples, started; its window
# found. Sets PROGRAM_PID and WINDOW.
start_with_samples() {
    local program
    program=$(program_copy "$DUET")
    cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
    program_start "$program"
    find_window
}

# A press at (x, y) of the window. Window coordinates: no window manager
# runs, and a window lands at (0, 0) on Linux but beside Wine's own frame
# on Windows.
press_at() {
    xdotool mousemove --window "$WINDOW" "$1" "$2" click 1
}

# An ordinary run from the first frame on, whatever became of the samples:
# both volumes 0 at first, a press in each half changes its text, and Escape
# ends the program within a second with status 0.
expect_ordinary_run() {
    app_frame 1024 768 0 0
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"
    press_at 256 384
    press_at 768 100
    app_frame 1024 768 0.5 0.869792
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "presses did not change the text"
    xdotool key Escape
    wait_for_exit_within "$PROGRAM_PID" 1
    [ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"
}
