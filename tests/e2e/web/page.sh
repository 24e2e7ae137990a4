# shellcheck shell=bash
# What the page tests share: the desktop window tests' expectations
# (tests/e2e/lib/app.sh: the frame, the ordinary run's figures) and the page
# driven in chromium (tests/e2e/lib/web_page.sh). Source it:
#   . "$(dirname "$0")/page.sh"
#   page_begin [samples | empty]   the page's folder, with the samples or an
#                                  empty data folder; cleanup on exit, where
#                                  a console line the program did not mean
#                                  to print fails the test (web_console_check)
#   page_start                     served, loaded, first frame shown
#   wait_for_page_frame ARGS...    polls (10 s) until the page shows the
#                                  frame duet_frame_check ARGS describes
#   page_runs_on                   presses in both halves change the text,
#                                  Escape ends the program; the console's
#                                  lines but the browser's warnings into
#                                  $E2E_TMP/lines.txt
. "$(dirname "${BASH_SOURCE[0]}")/../lib/app.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/web_page.sh"

page_end() {
    local status=$?
    web_page_stop
    xvfb_stop # a test's own X server (page_window.sh's dense screen)
    [ "$WEB_CONSOLE_FAILED" = 0 ] || status=1
    [ -z "$E2E_TMP" ] || rm -rf "$E2E_TMP"
    exit "$status"
}

page_begin() {
    E2E_TMP=$(mktemp -d /tmp/duet-web.XXXXXX)
    trap page_end EXIT
    mkdir -p "$E2E_TMP/app/data"
    duet_copy_into "$DUET" "$E2E_TMP/app" >/dev/null
    [ "${1:-samples}" = empty ] || cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$E2E_TMP/app/data/"
}

page_start() {
    web_page_start "$E2E_TMP/app" || fail "the page did not show its first frame"
}

page_frame_is() {
    web_shot_ppm "$E2E_TMP/shot.ppm" || return 1
    "$FRAME_CHECK" "$E2E_TMP/shot.ppm" "$@" >"$E2E_TMP/check.txt"
}

wait_for_page_frame() {
    local deadline=$(( $(date +%s) + 10 ))
    while [ "$(date +%s)" -le "$deadline" ]; do
        page_frame_is "$@" && return 0
        sleep 0.05
    done
    cat "$E2E_TMP/check.txt" >&2
    return 1
}

# One field of the page's state (the driver's "state" JSON), by a python
# expression on it, `s`.
page_state() {
    web_do state >/dev/null || return 1
    python3 -c 'import json, sys; s = json.loads(sys.argv[1]); print(eval(sys.argv[2]))' "${WEB_ANSWER#ok }" "$1"
}

page_runs_on() {
    web_do press 256 384
    web_do press 768 100
    app_frame 1024 768 0.5 0.869792
    wait_for_page_frame "${FRAME[@]}" || fail "presses did not change the text"
    web_do key Escape
    web_do ended 2 || fail "the program did not end after Escape"
    web_console "$E2E_TMP/console.txt"
    # The browser's own warnings aside (the script processor's
    # deprecation), every console line: the program's output, its errors,
    # the page's.
    grep -v '^warn ' "$E2E_TMP/console.txt" >"$E2E_TMP/lines.txt" || true
}
