# shellcheck shell=bash
# The program in a browser page, for the end-to-end tests: the page's files
# copied into a folder beside a data package of the samples, served on
# 127.0.0.1, and Debian's chromium driven over DevTools, or its
# firefox-esr over WebDriver BiDi (DUET_WEB_BROWSER=firefox), by the
# coprocess tests/e2e/web/driver/page_driver.js to load it, press, type and
# take screenshots. Source it; web_rig.sh (the sound rig's web driver) does.
#   web_page_start DIR [PAGE X Y COLOUR]
#                          DIR holds index.html, duet.js, duet.wasm and data/;
#                          returns once the first frame shows: the pixel
#                          (X, Y) in COLOUR ("r,g,b"), by default Duet's
#                          background grey at 300 400 of index.html; another
#                          program's page (PAGE, in DIR) names its own
#   web_page_load DIR PAGE serves DIR as it is (packaged) and opens PAGE,
#                          waiting for nothing
#   web_do COMMAND...      one driver command; its answer in WEB_ANSWER,
#                          status 1 for an "error" answer
#   web_pixel X Y          "r,g,b" of a pixel of the page
#   web_console_check      fails (status 1, the lines printed) when the
#                          console holds a line the program did not mean
#                          to print (below); web_page_stop checks too
#   web_page_stop          also safe from an EXIT trap, and twice
# Expects in the environment: DUET_WEB_DRIVER (the folder holding the
# driver's node_modules, see scripts/web.sh).

. "$(dirname "${BASH_SOURCE[0]}")/process.sh"
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
. "$(dirname "${BASH_SOURCE[0]}")/pulse.sh"

# The samples of DIR/data as the page's data package (duet.data with its
# loader duet-data.js, as the build makes them), which the page loads into
# the program's /data. An empty folder gives an empty package: a page
# without its samples.
web_package_data() {
    local dir=$1 source
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
    python3 "$source/scripts/web/pack_data.py" "$dir/data" "$dir" "$source/src/web/data_loader.js"
}

# A port of 127.0.0.1 that nothing listens on, from one derived from the
# PID so that tests running side by side rarely meet.
web_free_port() {
    local port=$(( 20000 + ($$ % 20000) ))
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$(( port + 1 )); done
    echo "$port"
}

# Serves the folder $1 on the port $2.
web_serve() {
    local dir=$1 port=$2 waited=0
    node "$WEB_DRIVER_JS/serve.js" "$dir" "$port" >"$dir/../serve.log" 2>&1 &
    WEB_SERVER_PID=$!
    until grep -q serving "$dir/../serve.log" 2>/dev/null; do
        is_running "$WEB_SERVER_PID" && [ "$waited" -lt 100 ] || { echo "the page's server did not start" >&2; return 1; }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
}

# A driver that has not answered in a minute is taken as stuck: no command
# waits that long, and its late answer would be taken for the next one's.
web_do() {
    if [ -z "${WEB_DRIVER[1]:-}" ] || [ "$WEB_DRIVER_STUCK" = 1 ]; then
        WEB_ANSWER="error the driver ended"
    else
        echo "$*" >&"${WEB_DRIVER[1]}"
        if ! IFS= read -t 60 -r WEB_ANSWER <&"${WEB_DRIVER[0]}"; then
            WEB_ANSWER="error the driver ended"
            [ -z "${WEB_DRIVER[0]:-}" ] || { WEB_DRIVER_STUCK=1; WEB_ANSWER="error no answer within 60 s"; }
        fi
    fi
    case "$WEB_ANSWER" in ok*) return 0 ;; *) echo "page driver: $* -> $WEB_ANSWER" >&2; return 1 ;; esac
}

web_pixel() {
    web_do shot "$WEB_DIR/pixel.png" || return 1
    convert "$WEB_DIR/pixel.png" -format \
        "%[fx:int(255*p{$1,$2}.r+.5)],%[fx:int(255*p{$1,$2}.g+.5)],%[fx:int(255*p{$1,$2}.b+.5)]" info: 2>/dev/null
}

# The page's viewport as a PPM, for duet_frame_check.
web_shot_ppm() {
    web_do shot "$WEB_DIR/shot.png" && convert "$WEB_DIR/shot.png" -alpha off "$1"
}

web_page_start() {
    web_package_data "$1" && web_page_load "$1" "${2:-index.html}" && web_page_wait_frame "${@:3}"
}

# Serves DIR as it is and opens PAGE in it, waiting for nothing.
web_page_load() {
    local dir=$1 page=$2 port
    WEB_DIR=$(cd "$dir/.." && pwd)
    port=$(web_free_port)
    web_serve "$dir" "$port"
    # Headless firefox draws no WebGL here (no GPU): its window goes on an
    # X server, the test's own or one of its own. And without a sound
    # server it leaves its audio context suspended: the test's, or one of
    # its own.
    if [ "${DUET_WEB_BROWSER:-chromium}" = firefox ]; then
        export DUET_WEB_HEADED=1
        if [ -z "$XVFB_PID" ]; then
            xvfb_start || return 1
            WEB_OWN_XVFB=1
        fi
        if [ -z "$PULSE_PID" ]; then
            mkdir -p "$WEB_DIR/pulse"
            pulse_start "$WEB_DIR/pulse" || return 1
            WEB_OWN_PULSE=1
        fi
    fi
    coproc WEB_DRIVER { DUET_WEB_PROFILE="$WEB_DIR/profile" NODE_PATH="$DUET_WEB_DRIVER/node_modules" \
        exec node "$WEB_DRIVER_JS/page_driver.js" 2>"$WEB_DIR/driver.err"; }
    # bash forgets WEB_DRIVER_PID once the coprocess ends.
    WEB_DRIVER_CHILD=$WEB_DRIVER_PID
    WEB_CONSOLE_CHECKED=0
    WEB_DRIVER_STUCK=0
    web_do open "http://${DUET_WEB_HOST:-127.0.0.1}:$port/$page"
}

# Waits (10 s) until the pixel (X, Y) is COLOUR: by default Duet's
# background grey at 300 400.
web_page_wait_frame() {
    local x=${1:-300} y=${2:-400} colour=${3:-200,200,200} waited=0
    until [ "$(web_pixel "$x" "$y")" = "$colour" ]; do
        [ "$waited" -lt 200 ] || { echo "no frame was drawn" >&2; return 1; }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
}

# The console's lines of the page: "type text" each.
web_console() {
    web_do console "$1"
}

# The program's own lines: its output, its log lines ("[ error ] ...",
# "[warning] ..."), the page's own warnings ("Duet: ..."). A test that expects
# more (a file it took away) names them in WEB_CONSOLE_ALLOW, an extended
# regular expression on "type text".
web_console_check() {
    [ "$WEB_CONSOLE_CHECKED" = 0 ] && [ -n "$WEB_DRIVER_CHILD" ] || return "$WEB_CONSOLE_FAILED"
    WEB_CONSOLE_CHECKED=1
    web_console "$WEB_DIR/console-all.txt" || return 0
    local allowed='^log |^error \[[ a-z_]+\] [^:]+: |^warn Duet: '
    [ -z "${WEB_CONSOLE_ALLOW:-}" ] || allowed="$allowed|$WEB_CONSOLE_ALLOW"
    if grep -vE "$allowed" "$WEB_DIR/console-all.txt" >"$WEB_DIR/console-unexpected.txt"; then
        echo "FAIL: console lines the program did not mean to print:"
        sed 's/^/    /' "$WEB_DIR/console-unexpected.txt"
        WEB_CONSOLE_FAILED=1
    fi
    return "$WEB_CONSOLE_FAILED"
}

web_page_stop() {
    web_console_check || true
    if [ -n "$WEB_DRIVER_CHILD" ]; then
        web_do quit >/dev/null 2>&1 || true
        local waited=0
        while is_running "$WEB_DRIVER_CHILD" && [ "$waited" -lt 40 ]; do sleep 0.05; waited=$(( waited + 1 )); done
        kill "$WEB_DRIVER_CHILD" 2>/dev/null || true
        wait "$WEB_DRIVER_CHILD" 2>/dev/null || true
        WEB_DRIVER_CHILD=""
    fi
    if [ -n "$WEB_SERVER_PID" ]; then
        kill "$WEB_SERVER_PID" 2>/dev/null || true
        wait "$WEB_SERVER_PID" 2>/dev/null || true
        WEB_SERVER_PID=""
    fi
    if [ "$WEB_OWN_PULSE" = 1 ]; then
        pulse_stop
        WEB_OWN_PULSE=0
    fi
    if [ "$WEB_OWN_XVFB" = 1 ]; then
        xvfb_stop
        WEB_OWN_XVFB=0
    fi
}
