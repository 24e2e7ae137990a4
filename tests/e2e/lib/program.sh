# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the program's status, read by the scripts that source this
# Running the program under test in the test's own X server, and watching
# what it shows. Source after xvfb.sh:
#   . "$LIB/xvfb.sh"; . "$LIB/program.sh"
#   e2e_begin                      # temp folder, Xvfb, cleanup on exit
#   program_start "$DUET"          # sets PROGRAM_PID; stderr kept
#   window=$(x_window_of "$PROGRAM_PID")
#   wait_for_frame "$window" --line 512 --text 20 20 "Sound1: Volume is 0"

: "${FRAME_CHECK:?FRAME_CHECK must name the duet_frame_check tool}"
. "$(dirname "${BASH_SOURCE[0]}")/process.sh"
. "$(dirname "${BASH_SOURCE[0]}")/program_file.sh"

e2e_end() {
    if [ -n "$PROGRAM_PID" ] && is_running "$PROGRAM_PID"; then
        kill -KILL "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
    fi
    xvfb_stop
    [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
}

# Arguments go to xvfb_start.
e2e_begin() {
    E2E_TMP=$(mktemp -d /tmp/duet-e2e.XXXXXX)
    trap e2e_end EXIT
    program_env "$E2E_TMP/cache"
    xvfb_start "$@"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A copy of the program $1 in a folder of its own ($2 under the test's
# folder, default app), beside a data folder the test fills: the program
# looks for its samples beside itself. Prints the path.
program_copy() {
    local dir="$E2E_TMP/${2:-app}"
    mkdir -p "$dir/data"
    duet_copy_into "$1" "$dir"
}

# Starts the program from its own folder, in PROGRAM_ENV (process.sh) and
# with SDL's silent audio driver (these tests need no sound server). Its
# stderr goes to $E2E_TMP/stderr.txt, its stdout to $E2E_TMP/stdout.txt.
# Further arguments are a command that runs it (setpriv to run it as
# another user, who must own $E2E_TMP/cache); the backend's runner
# (duet_runner) runs it within that.
program_start() {
    local program=$1
    shift
    # shellcheck disable=SC2046,SC2086 # the runners: commands of several words
    (cd "$(dirname "$program")" &&
        exec "$@" env "${PROGRAM_ENV[@]}" SDL_AUDIODRIVER=dummy ${DUET_RUNNER:-} $(duet_runner) "$program" \
            2>"$E2E_TMP/stderr.txt" >"$E2E_TMP/stdout.txt") &
    PROGRAM_PID=$!
}

# What the program wrote on stderr, line by line. Windows ends its lines
# with CR LF; the CR goes.
program_stderr() {
    if [ "$(duet_system)" = windows ]; then sed 's/\r$//' "$E2E_TMP/stderr.txt"; else cat "$E2E_TMP/stderr.txt"; fi
}

# 0 when the window shows exactly the expected frame (duet_frame_check's
# options), 3 while nothing is drawn yet, 1 otherwise.
frame_is() {
    local window=$1
    shift
    x_screenshot "$window" "$E2E_TMP/shot.ppm" || return 1
    "$FRAME_CHECK" "$E2E_TMP/shot.ppm" "$@" >"$E2E_TMP/check.txt"
}

# Polls until the window shows the expected frame, up to 10 s.
wait_for_frame() {
    local window=$1
    shift
    local deadline=$(( $(date +%s) + 10 ))
    while [ "$(date +%s)" -le "$deadline" ]; do
        frame_is "$window" "$@" && return 0
        sleep 0.05
    done
    cat "$E2E_TMP/check.txt" >&2
    return 1
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# Waits up to $2 seconds for the program to end; fails if it is still
# running then. Sets PROGRAM_STATUS. DUET_EXIT_GRACE seconds more are
# allowed where the system takes them to end a program (Wine: it waits 2 s
# for a window manager to take the window down, and none runs here).
wait_for_exit_within() {
    local pid=$1 limit_us=$(( ($2 + ${DUET_EXIT_GRACE:-0}) * 1000000 ))
    local start
    start=$(now_us)
    while is_running "$pid"; do
        [ $(( $(now_us) - start )) -le "$limit_us" ] || fail "still running $2 s after the request"
        sleep 0.02
    done
    PROGRAM_STATUS=0
    wait "$pid" || PROGRAM_STATUS=$?
    PROGRAM_PID=""
}
