#!/usr/bin/env bash
# With an empty data folder the program says so once per sample, runs, and
# presses still change the text.
. "$(dirname "$0")/common.sh"
e2e_begin
program=$(program_copy "$DUET")
program_start "$program"
WINDOW=$(x_window_of "$PROGRAM_PID" 20) || fail "no window appeared"
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

press_at 256 384
press_at 768 100
app_frame 1024 768 0.5 0.869792
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "presses did not change the text"

xdotool key Escape
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"

stderr="$E2E_TMP/stderr.txt"
[ "$(wc -l <"$stderr")" -eq 2 ] || { cat "$stderr" >&2; fail "expected exactly two lines on stderr"; }
for name in 334021__tovarine__holding-a-glass-bottle 334027__brindlecot__baby-alligator-calling-for-mom; do
    line='^\[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?'"$name"'\.(wav|mp3)"$'
    [ "$(grep -cE "$line" "$stderr")" -eq 1 ] || { cat "$stderr" >&2; fail "no error line for $name"; }
done
echo "two error lines, and the program ran"
