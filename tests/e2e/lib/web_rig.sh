# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the rig's state (rig_state.sh), read by sound_rig.sh and the tests
# The sound rig's web driver (rig_backend.sh): the program in a browser
# page, as the web backend runs it, so that the same test scripts hear the
# page. The page's folder is a copy of the tree's (DUET: duet.js,
# DUET_BESIDE: duet.wasm and index.html) beside the fixtures' data folder,
# made into the page's data package; chromium plays its sound into the
# rig's PulseAudio server, found as a desktop session's client finds it.
# sound_rig.sh sources this.
. "$(dirname "${BASH_SOURCE[0]}")/web_page.sh"

web_duet_built() { [ -n "${DUET:-}" ] && [ -f "$DUET" ]; }

# A program other than Duet names its page and first-frame pixel as
# web_page_start takes them: web_start_duet [PAGE X Y COLOUR].
web_start_duet() {
    web_page_start "$RIG_DIR/app" "$@" || { rig_fail "the page did not show its first frame"; rig_finish; }
    # The page is the program: it runs while the driver holds it.
    DUET_PID=$WEB_DRIVER_CHILD
}

# web_pixel (web_page.sh) is the driver's pixel.

web_text_print() {
    web_do shot "$WEB_DIR/text.png" >/dev/null &&
        convert "$WEB_DIR/text.png" -crop "200x20+$(rig_text_x "$1")+6" +repage -format '%#' info: 2>/dev/null
}

web_press() { web_do press "$1" "$2" >/dev/null; }

web_escape() { web_do key Escape >/dev/null; }

# The program has ended when the page says so (the exit sequence ran in
# it); the page itself stays open.
web_wait_exit() {
    DUET_STATUS=0
    if web_do ended "$1"; then
        DUET_STATUS=${WEB_ANSWER#ok }
    else
        rig_fail "the program did not end within $1 s (hang)"
        DUET_STATUS=124
    fi
}

web_stop_program() { web_page_stop; }

# A console line the program did not mean to print fails the test.
web_last_checks() { web_console_check || RIG_FAILED=1; }
