#!/usr/bin/env bash
# A second instance runs alongside the first: both draw their first frame,
# a press in one changes only its own text, and each ends with status 0 on
# its close control (sent to its window: with two windows the keyboard's
# is a matter of focus). Each runs from a folder of its own with its own
# samples.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
first=$(program_copy "$DUET" first)
second=$(program_copy "$DUET" second)
for program in "$first" "$second"; do
    cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
done

program_start "$first"
first_pid=$PROGRAM_PID
first_window=$(x_window_of "$first_pid" 20) || fail "the first instance showed no window"
app_frame 1024 768 0 0
wait_for_frame "$first_window" "${FRAME[@]}" || fail "no first frame in the first instance"

# The second, started by hand so that its console streams go apart.
# shellcheck disable=SC2046,SC2086 # the runners: commands of several words
(cd "$(dirname "$second")" && exec env "${PROGRAM_ENV[@]}" SDL_AUDIODRIVER=dummy ${DUET_RUNNER:-} $(duet_runner) "$second" \
    2>"$E2E_TMP/second.err" >/dev/null) &
second_pid=$!
second_window=$(x_window_of "$second_pid" 20) || { kill "$second_pid"; fail "the second instance showed no window"; }
wait_for_frame "$second_window" "${FRAME[@]}" || { kill "$second_pid"; fail "no first frame in the second instance"; }

# Windows overlap where they land: the one pressed is raised first.
xdotool windowraise "$second_window"
WINDOW=$second_window press_at 256 384
app_frame 1024 768 0.5 0
wait_for_frame "$second_window" "${FRAME[@]}" || { kill "$second_pid"; fail "the second instance did not take a press"; }
# A window under another shows the other's pixels: the first comes on top
# before it is looked at.
xdotool windowraise "$first_window"
app_frame 1024 768 0 0
wait_for_frame "$first_window" "${FRAME[@]}" || { kill "$second_pid"; fail "a press in the second instance reached the first"; }

"${CLOSE_WINDOW:?}" "$second_window"
wait_for_exit_within "$second_pid" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "the second instance ended with status $PROGRAM_STATUS"
PROGRAM_PID=$first_pid
"$CLOSE_WINDOW" "$first_window"
wait_for_exit_within "$first_pid" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "the first instance ended with status $PROGRAM_STATUS"
[ ! -s "$E2E_TMP/stderr.txt" ] && [ ! -s "$E2E_TMP/second.err" ] || {
    cat "$E2E_TMP/stderr.txt" "$E2E_TMP/second.err" >&2
    fail "an instance printed on stderr"
}
echo "two instances ran side by side and both ended with status 0"
