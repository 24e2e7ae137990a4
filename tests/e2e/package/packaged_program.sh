# The program as a package puts it on a user's machine, run once: started,
# its first frame whole, then Escape, which ends it with status 0. It prints
# nothing on the way (a sample it could not find would print a line).
# Source it after app.sh; it needs e2e_begin's X server.

# The program (and the command in front of it, if any: wine) runs from
# $E2E_TMP/start, a script, so that program.sh starts it like any program.
expect_frame_then_escape() {
    local start=$E2E_TMP/start
    printf '#!/bin/sh\nexec %s\n' "$*" >"$start"
    chmod +x "$start"
    program_start "$start"
    find_window
    app_frame 1024 768 0 0
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"
    xdotool mousemove 600 300 key Escape
    wait_for_exit_within "$PROGRAM_PID" 5
    [ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"
    [ ! -s "$E2E_TMP/stderr.txt" ] || { cat "$E2E_TMP/stderr.txt" >&2; fail "the program printed on stderr"; }
    echo "the packaged program drew its first frame and ended on Escape with status 0"
}

# Makes the package of the build tree with CPack's generator $1 in
# $E2E_TMP/pkg; prints the package's path.
make_package() {
    "$CPACK" -G "$1" --config "$DUET_BUILD_DIR/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
        { cat "$E2E_TMP/cpack.log" >&2; fail "cpack -G $1 did not make the package"; }
    ls "$E2E_TMP"/pkg/*."${1,,}"
}
