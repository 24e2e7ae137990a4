# shellcheck shell=bash
# A private X server for one end-to-end test, and what a test does with the
# window of the program under test. Source it from a test script:
#   . "$(dirname "$0")/../lib/xvfb.sh"
#   xvfb_start            # sets DISPLAY; stopped by the EXIT trap
#
# No window manager runs: a new window lands at (0, 0), so window and screen
# coordinates agree, and the window under the pointer has the keyboard.

. "$(dirname "${BASH_SOURCE[0]}")/process.sh"

# Picks a display number that no server holds, starting from one derived from
# the PID so that tests running side by side rarely meet.
xvfb_free_display() {
    local n=$(( 100 + ($$ % 800) ))
    local tries=0
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
        n=$(( n + 1 ))
        tries=$(( tries + 1 ))
        [ "$tries" -lt 500 ] || { echo "no free X display" >&2; return 1; }
    done
    echo "$n"
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# Starts Xvfb and waits for its socket. Retries on another display when a
# parallel test took the same number first. Arguments go to Xvfb after its
# usual ones (-extension GLX takes OpenGL away).
xvfb_start() {
    local n waited
    for _ in 1 2 3 4 5; do
        n=$(xvfb_free_display) || return 1
        Xvfb ":$n" -screen 0 1280x1024x24 +extension GLX -nolisten tcp -noreset -br "$@" \
            >"${E2E_TMP:-/tmp}/xvfb-$n.log" 2>&1 &
        XVFB_PID=$!
        waited=0
        while [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null && [ "$waited" -lt 100 ]; do
            sleep 0.05
            waited=$(( waited + 1 ))
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
            export DISPLAY=":$n"
            return 0
        fi
        xvfb_stop
    done
    echo "Xvfb did not start" >&2
    return 1
}

# The visible window of a process, waiting for it to appear (up to $2 s).
x_window_of() {
    local pid=$1 timeout=${2:-10}
    local deadline=$(( $(date +%s) + timeout ))
    local id
    while [ "$(date +%s)" -le "$deadline" ]; do
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        is_running "$pid" || return 1
        sleep 0.05
    done
    return 1
}

# A screenshot of a window as a binary PPM (what the frame checker reads).
x_screenshot() {
    local window=$1 out=$2
    xwd -id "$window" -silent | convert xwd:- -depth 8 "ppm:$out"
}
