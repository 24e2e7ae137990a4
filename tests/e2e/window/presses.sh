#!/usr/bin/env bash
# A press sets its half's volume from its height; the text shows it from
# the next frame on.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
start_with_samples
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

# x y  first line's value  second line's value  (each after the presses before)
# The press at (0, 0) comes after one elsewhere: X11 reports no motion to
# the corner, and the press must still be taken there, not where the
# cursor was last seen.
while read -r x y volume1 volume2; do
    press_at "$x" "$y"
    app_frame 1024 768 "$volume1" "$volume2"
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "after a press at ($x, $y)"
    echo "press at ($x, $y): $volume1, $volume2"
done <<'CASES'
256 384 0.5 0
768 100 0.5 0.869792
700 600 0.5 0.21875
0 0 1 0.21875
512 767 1 0.00130208
511 192 0.75 0.00130208
CASES
