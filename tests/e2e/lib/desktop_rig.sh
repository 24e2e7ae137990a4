# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the rig's state (rig_state.sh), read by sound_rig.sh and the tests
# The sound rig's desktop driver (rig_backend.sh): the program in a window
# of the test's X server, as the desktop, wine and qemu backends run it,
# through the backend's runner (duet_runner) and a test's own DUET_RUNNER
# before it. Presses and keys go to its window with xdotool; what it shows
# is read from screenshots of that window. sound_rig.sh sources this.

desktop_duet_built() { [ -n "${DUET:-}" ] && [ -x "$DUET" ]; }

# Starts the copy of the program from a neutral working folder and waits
# for its first drawn frame: the background grey at a pixel no text covers.
desktop_start_duet() {
    # shellcheck disable=SC2046,SC2086 # the runners: commands of several words
    ( cd "$RIG_DIR" && exec env "${PROGRAM_ENV[@]}" ${DUET_RUNNER:-} $(duet_runner) "./app/$(basename "$RIG_PROGRAM")" \
        >"$RIG_DIR/duet.out" 2>"$RIG_DIR/duet.err" ) &
    DUET_PID=$!
    DUET_WINDOW=$(x_window_of "$DUET_PID" 20) || { rig_fail "no window appeared"; rig_finish; }
    local waited=0
    until [ "$(desktop_pixel 300 400)" = "200,200,200" ]; do
        [ "$waited" -lt 300 ] && is_running "$DUET_PID" || { rig_fail "no frame was drawn"; rig_finish; }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
}

# "r,g,b" of one pixel of the program's window.
desktop_pixel() {
    xwd -id "$DUET_WINDOW" -silent 2>/dev/null | convert xwd:- -format \
        "%[fx:int(255*p{$1,$2}.r+.5)],%[fx:int(255*p{$1,$2}.g+.5)],%[fx:int(255*p{$1,$2}.b+.5)]" info: 2>/dev/null
}

# A fingerprint of one half's line of text ("left" or "right"): it changes
# when the program draws a new volume there.
desktop_text_print() {
    xwd -id "$DUET_WINDOW" -silent 2>/dev/null |
        convert xwd:- -crop "200x20+$(rig_text_x "$1")+6" +repage -format '%#' info: 2>/dev/null
}

# A press of the first button at (x, y) of the window (window coordinates:
# under Wine it lies beside Wine's own frame, not at 0,0).
# No --sync: it waits for the pointer to move, forever when it is there.
desktop_press() {
    xdotool mousemove --window "$DUET_WINDOW" "$1" "$2" click 1
}

# Escape, with the pointer over the window: without a window manager the
# keyboard goes to the window under the pointer.
desktop_escape() {
    xdotool mousemove --window "$DUET_WINDOW" 600 300 key Escape
}

# Waits up to $1 seconds for the program to end; its exit status lands in
# DUET_STATUS (124 when it had to be killed).
desktop_wait_exit() {
    local waited=0 limit=$(( $1 * 20 ))
    while is_running "$DUET_PID" && [ "$waited" -lt "$limit" ]; do
        sleep 0.05
        waited=$(( waited + 1 ))
    done
    if is_running "$DUET_PID"; then
        rig_fail "the program did not end within $1 s (hang)"
        kill -KILL "$DUET_PID" 2>/dev/null || true
    fi
    desktop_reap
}

# Waits (up to $1 s) for the window to close and then for the program to
# end, as a user sees it: fails unless the program ended within $2 s of its
# window going.
desktop_wait_exit_after_window() {
    local limit=$1 bound=$2 gone="" waited=0
    while is_running "$DUET_PID" && [ "$waited" -lt $(( limit * 100 )) ]; do
        if [ -z "$gone" ] && ! xwininfo -id "$DUET_WINDOW" >/dev/null 2>&1; then
            gone=${EPOCHREALTIME/,/.}
        fi
        sleep 0.01
        waited=$(( waited + 1 ))
    done
    # How long the program outlived its window (no time when the window
    # was still there at the end).
    local after=0
    [ -z "$gone" ] || after=$(rig_seconds_since "$gone")
    if is_running "$DUET_PID"; then
        rig_fail "the program did not end within $limit s (hang)"
        kill -KILL "$DUET_PID" 2>/dev/null || true
    else
        rig_checks after="$after" bound="$bound" <<'CHECKS'
holds("the program ended within its bound after its window closed", after <= bound)
CHECKS
    fi
    desktop_reap
}

# The ended program's status into DUET_STATUS.
desktop_reap() {
    DUET_STATUS=0
    wait "$DUET_PID" || DUET_STATUS=$?
    DUET_PID=""
}

# Ends the program when it still runs.
desktop_stop_program() {
    if [ -n "$DUET_PID" ] && is_running "$DUET_PID"; then
        kill -KILL "$DUET_PID" 2>/dev/null || true
        wait "$DUET_PID" 2>/dev/null || true
    fi
}

# A desktop program has no checks of its own at the end.
desktop_last_checks() { :; }
