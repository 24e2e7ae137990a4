#!/usr/bin/env bash
# 200 presses in the right half within two seconds, each starting one more
# voice of the multi-play sample: the program keeps up (the last press's
# volume shows), prints nothing, and still ends with status 0 within a
# second of Escape. How many voices sound and whether they click is the
# engine's own offline test (tests/soak/voice_burst_test.cpp).
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
start_with_samples
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

# One xdotool run, so the presses come at its pace and not at the pace of
# starting processes: ten presses 5 ms apart at each of twenty places
# spread over the half (a move costs xdotool about 12 ms, so the places are
# few), the very last press at (768, 384), volume 0.5.
RANDOM=7
presses=()
for _ in $(seq 19); do
    presses+=(mousemove $(( 512 + RANDOM % 512 )) $(( RANDOM % 768 )) click --repeat 10 --delay 5 1)
done
presses+=(mousemove 768 384 click --repeat 10 --delay 5 1)
started=$(now_us)
xdotool "${presses[@]}"
echo "200 presses took $(( ($(now_us) - started) / 1000 )) ms"

is_running "$PROGRAM_PID" || fail "the program ended during the burst"
app_frame 1024 768 0 0.5
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "the last press of the burst does not show"

xdotool key Escape
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"
[ ! -s "$E2E_TMP/stderr.txt" ] || { cat "$E2E_TMP/stderr.txt" >&2; fail "the program printed on stderr"; }
echo "200 presses, the last one shown, exit status 0 within a second of Escape"
