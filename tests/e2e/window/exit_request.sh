#!/usr/bin/env bash
# Escape, the close control, or a termination signal, ends the program in
# order: status 0, within a second.
# Usage: exit_request.sh Escape | close | TERM | INT | HUP | QUIT | ABRT
# (Under Wine, INT arrives as the console's Ctrl-C.)
. "$(dirname "$0")/../lib/app.sh"
request=${1:?Escape, close or a signal name}
e2e_begin
start_with_samples
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

if [ "$request" = Escape ]; then
    # No window manager: the keyboard goes to the window under the pointer.
    xdotool mousemove --window "$WINDOW" 100 100 key Escape
elif [ "$request" = close ]; then
    "${CLOSE_WINDOW:?}" "$WINDOW"
else
    kill -s "$request" "$PROGRAM_PID"
fi
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS after $request"
echo "$request: ended with status 0"
