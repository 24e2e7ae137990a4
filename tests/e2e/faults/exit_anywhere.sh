#!/usr/bin/env bash
# The program ended by std::exit while everything runs: a sample playing in
# a loop and a sound stream's audioOut beside it. The kit's exit sequence
# runs at that exit wherever it is called from, and the process ends with
# the status asked for, with no crash and no line on stderr. Several runs
# per case, since a fault in the exit's order shows in some runs only.
# Also the display server killed under the running program: Xlib's exit,
# made the kit's own, ends it at once with status 1 and one line saying so.
# From the audio thread, inside audioOut, the sound system cannot close
# (its render never returns); the exit still ends the process, with its
# status, once the wait for the main thread's sequence has passed (1 s).
# Usage: exit_anywhere.sh update|thread|key|audio|display_lost
. "$(dirname "$0")/../lib/app.sh"

case_name=${1:?usage: exit_anywhere.sh update|thread|key|audio|display_lost}
RUNS=${EXIT_RUNS:-5}

# A status above 128 is a signal's (a crash, or an abort on a double free).
expect_status() {
    local want=$1 what=$2
    [ "$PROGRAM_STATUS" -eq "$want" ] || { program_stderr >&2; fail "$what: exit status $PROGRAM_STATUS, not $want"; }
}

expect_stderr() {
    local want=$1 what=$2 got
    got=$(program_stderr)
    [ "$got" = "$want" ] || { printf '%s\n' "$got" >&2; fail "$what: stderr is not as expected"; }
}

# The exit test program, beside the sample it plays, run $RUNS times: each
# run ends itself after 30 frames with exit(3), or at a key pressed then.
exit_runs() {
    local from=$1 program run
    [ -x "${EXIT_APP:-}" ] || { echo "skipped: the exit test program is not built"; exit 77; }
    program=$(program_copy "$EXIT_APP")
    cp "$DUET_DATA"/*.wav "$(dirname "$program")/data/sample.wav"
    for run in $(seq "$RUNS"); do
        (cd "$(dirname "$program")" &&
            exec env "${PROGRAM_ENV[@]}" SDL_AUDIODRIVER=dummy "$program" data/sample.wav 30 3 "$from" \
                2>"$E2E_TMP/stderr.txt" >"$E2E_TMP/stdout.txt") &
        PROGRAM_PID=$!
        if [ "$from" = key ]; then
            find_window
            sleep 0.5
            xdotool key --window "$WINDOW" x
        fi
        wait_for_exit_within "$PROGRAM_PID" 10
        expect_status 3 "run $run"
        expect_stderr "" "run $run"
        grep -qx exiting "$E2E_TMP/stdout.txt" || fail "run $run: the program did not get to its exit"
    done
    echo "$from: $RUNS runs, each exit(3) from $from ended with status 3 and nothing on stderr"
}

display_lost() {
    e2e_begin
    start_with_samples
    app_frame 1024 768 0 0
    wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"
    press_at 256 384
    press_at 768 100
    sleep 0.2
    local killed
    killed=$(now_us)
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    wait_for_exit_within "$PROGRAM_PID" 1
    expect_status 1 "the display killed"
    expect_stderr "[ error ] ofAppGLFWWindow: the display connection was lost" "the display killed"
    echo "display_lost: status 1 $(( ($(now_us) - killed) / 1000 )) ms after the display's end (at most 1 s), one error line"
}

case "$case_name" in
update | thread | key | audio)
    e2e_begin
    exit_runs "$case_name"
    ;;
display_lost) display_lost ;;
*) fail "no case named $case_name" ;;
esac
