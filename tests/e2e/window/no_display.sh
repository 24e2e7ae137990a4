#!/usr/bin/env bash
# When the program cannot have its window it says why in one error line and
# ends with status 1, printing nothing on stdout.
# Usage: no_display.sh absent | unset | no_glx
#   absent: DISPLAY names a display that no X server holds;
#   unset:  there is no DISPLAY at all;
#   no_glx: the X server runs without GLX, so no OpenGL context can be had.
. "$(dirname "$0")/../lib/app.sh"
case_name=${1:?usage: no_display.sh absent | unset | no_glx}
case "$case_name" in
absent)
    e2e_begin
    DISPLAY=":$(xvfb_free_display)"
    export DISPLAY
    expected="could not start GLFW: X11: Failed to open display $DISPLAY"
    ;;
unset)
    e2e_begin
    unset DISPLAY
    expected="could not start GLFW: X11: The DISPLAY environment variable is missing"
    ;;
no_glx)
    e2e_begin -extension GLX
    expected="could not create the window with an OpenGL 2.1 context: GLX: GLX extension not found"
    ;;
*) fail "no case named $case_name" ;;
esac
program=$(program_copy "$DUET")
cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
program_start "$program"
wait_for_exit_within "$PROGRAM_PID" 5
[ "$PROGRAM_STATUS" -eq 1 ] || fail "exit status $PROGRAM_STATUS"

stderr="$E2E_TMP/stderr.txt"
expected="[ error ] ofAppGLFWWindow: $expected"
[ "$(cat "$stderr")" = "$expected" ] || { cat "$stderr" >&2; fail "expected exactly: $expected"; }
[ ! -s "$E2E_TMP/stdout.txt" ] || { cat "$E2E_TMP/stdout.txt" >&2; fail "something on stdout"; }
echo "$case_name: status 1, $(cat "$stderr")"
