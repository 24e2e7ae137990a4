# shellcheck shell=bash
# The program as a package puts it on a user's machine, run once: started
# (through the backend's runner, Wine for the Windows build), its first
# frame whole, then Escape, which ends it with status 0. It prints nothing
# on the way (a sample it could not find would print a line). Source it
# after app.sh; it needs e2e_begin's X server.
expect_frame_then_escape() {
    program_start "$1"
    find_window
    app_frame 1024 768 0 0
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"
    xdotool mousemove 600 300 key Escape
    wait_for_exit_within "$PROGRAM_PID" 2
    [ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"
    [ ! -s "$E2E_TMP/stderr.txt" ] || { program_stderr >&2; fail "the program printed on stderr"; }
    echo "the packaged program drew its first frame and ended on Escape with status 0"
}

# Makes the package of the build tree with CPack's generator $1 in
# $E2E_TMP/pkg; prints the package's path.
make_package() {
    "$CPACK" -G "$1" --config "$DUET_BUILD_DIR/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
        { cat "$E2E_TMP/cpack.log" >&2; fail "cpack -G $1 did not make the package"; }
    ls "$E2E_TMP"/pkg/*."${1,,}"
}
