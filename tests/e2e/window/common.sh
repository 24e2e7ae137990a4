# Shared by the window tests: the libraries, and the frame the program
# should show. Expects DUET (the program), DUET_DATA (its samples) and
# FRAME_CHECK (tests/e2e/window/frame_check.cpp) in the environment.
set -euo pipefail
: "${DUET:?}" "${DUET_DATA:?}"
E2E_LIB="$(dirname "${BASH_SOURCE[0]}")/../lib"
. "$E2E_LIB/xvfb.sh"
. "$E2E_LIB/program.sh"

# Sets FRAME to the duet_frame_check options for the whole window: the
# divider at half the width, the two volume lines on the baseline y = 20.
app_frame() {
    local width=$1 height=$2 volume1=$3 volume2=$4
    local half=$(( width / 2 ))
    FRAME=(--size "$width" "$height" --line "$half"
        --text 20 20 "Sound1: Volume is $volume1"
        --text $(( half + 20 )) 20 "Sound2: Volume is $volume2")
}

# The program, copied beside a copy of its samples, started; its window
# found. Sets PROGRAM_PID and WINDOW.
start_with_samples() {
    local program
    program=$(program_copy "$DUET")
    cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
    program_start "$program"
    WINDOW=$(x_window_of "$PROGRAM_PID" 20) || fail "no window appeared"
}

press_at() {
    xdotool mousemove "$1" "$2" click 1
}
