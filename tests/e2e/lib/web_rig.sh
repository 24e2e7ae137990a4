# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the rig's state, read by sound_rig.sh and the tests
# The sound rig's program steps for the program in a browser page
# (DUET_SYSTEM=web): sound_rig.sh sources this last, and these take the
# place of its steps for a desktop program, so that the same test scripts
# hear the page. The page's folder is a copy of the tree's (DUET: duet.js,
# DUET_BESIDE: duet.wasm and index.html) beside the fixtures' data folder,
# made into the page's data package; chromium plays its sound into the
# rig's PulseAudio server, found as a desktop session's client finds it.

# shellcheck disable=SC2154 # rig_lib: set by sound_rig.sh, which sources this
. "$rig_lib/web_page.sh"

rig_require_duet() {
    if [ -z "${DUET:-}" ] || [ ! -f "$DUET" ]; then
        echo "skipped: the page is not built"
        exit 77
    fi
}

rig_begin_files() {
    [ -n "${DUET:-}" ] && [ -f "$DUET" ] && RIG_PROGRAM=$(duet_copy_into "$DUET" "$RIG_DIR/app")
    return 0
}

# A program other than Duet names its page and first-frame pixel as
# web_page_start takes them: rig_start_duet [PAGE X Y COLOUR].
rig_start_duet() {
    web_page_start "$RIG_DIR/app" "$@" || { rig_fail "the page did not show its first frame"; rig_finish; }
    # The page is the program: it runs while the driver holds it.
    DUET_PID=$WEB_DRIVER_CHILD
}

rig_pixel() { web_pixel "$1" "$2"; }

rig_text_print() {
    local x=16
    [ "$1" = left ] || x=528
    web_do shot "$WEB_DIR/text.png" >/dev/null &&
        convert "$WEB_DIR/text.png" -crop "200x20+$x+6" +repage -format '%#' info: 2>/dev/null
}

rig_press() { web_do press "$1" "$2" >/dev/null; }

rig_escape() { web_do key Escape >/dev/null; }

# The program has ended when the page says so (the exit sequence ran in
# it); the page itself stays open.
rig_wait_exit() {
    DUET_STATUS=0
    if web_do ended "$1"; then
        DUET_STATUS=${WEB_ANSWER#ok }
    else
        rig_fail "the program did not end within $1 s (hang)"
        DUET_STATUS=124
    fi
    echo "- the program ended with status $DUET_STATUS, expected 0"
    [ "$DUET_STATUS" = 0 ] || rig_fail "exit status $DUET_STATUS, expected 0"
}

rig_stop_program() { web_page_stop; }

# A console line the program did not mean to print fails the test.
rig_last_checks() { web_console_check || RIG_FAILED=1; }
