# shellcheck shell=bash
# The rig of the end-to-end stream tests: the sound rig (sound_rig.sh) with
# the stream test program (STREAM_APP) in place of duet, the null sink's
# monitor as the server's default capture source, and tones played into the
# sink by another client. Source it from a test script.
. "$(dirname "${BASH_SOURCE[0]}")/../lib/sound_rig.sh"

stream_require_app() {
    if [ -z "${STREAM_APP:-}" ] || [ ! -x "$STREAM_APP" ]; then
        echo "skipped: the stream test program is not built"
        exit 77
    fi
}

# The server (pulse_start) with its sink's monitor as the capture default,
# the recorder on the sink running.
stream_start_sound() {
    rig_start_sound
    pactl set-default-source "$PULSE_SINK.monitor"
}

# Starts the program with the arguments given and returns once its window
# shows (its stream is set up by then). Its stdout and stderr go to
# $RIG_DIR/app.out and app.err.
stream_start_app() {
    ( cd "$RIG_DIR" && LP_NUM_THREADS=0 exec "$STREAM_APP" "$@" >"$RIG_DIR/app.out" 2>"$RIG_DIR/app.err" ) &
    STREAM_PID=$!
    STREAM_WINDOW=$(x_window_of "$STREAM_PID" 20) || { rig_fail "no window appeared"; rig_finish; }
}

# Escape to the program (or the signal $2, TERM say); fails unless it ends
# with status 0 within $1 s (hundredths allowed).
stream_stop_app() {
    local limit=${1:-5} waited=0 status=0 ticks whole hundredths
    whole=${limit%%.*} hundredths=00
    [ "$whole" = "$limit" ] || hundredths=${limit#*.}00
    ticks=$(( 10#${whole:-0} * 100 + 10#${hundredths:0:2} ))
    if [ -n "${2:-}" ]; then
        kill -"$2" "$STREAM_PID" 2>/dev/null || true
    else
        xdotool mousemove --window "$STREAM_WINDOW" 100 100 key Escape 2>/dev/null || true
    fi
    while is_running "$STREAM_PID" && [ "$waited" -lt "$ticks" ]; do
        sleep 0.01
        waited=$(( waited + 1 ))
    done
    if is_running "$STREAM_PID"; then
        rig_fail "the program did not end within $limit s"
        kill -KILL "$STREAM_PID" 2>/dev/null || true
    fi
    wait "$STREAM_PID" || status=$?
    STREAM_PID=""
    echo "- the program ended with status $status after $(printf '%d.%02d' $(( waited / 100 )) $(( waited % 100 ))) s, expected 0 within $limit s"
    [ "$status" -eq 0 ] || rig_fail "exit status $status"
}

# A sine of $1 Hz at amplitude $2 for $3 s, stereo float, into the sink by
# another client, in the background.
stream_play_tone() {
    local file=$RIG_DIR/tone-$1.wav
    sox -n -r 48000 -c 2 -e floating-point -b 32 "$file" synth "$3" sine "$1" vol "$2"
    paplay --latency-msec=20 "$file" </dev/null >/dev/null 2>&1 &
    TONE_PID=$!
}

stream_stop_tone() {
    pulse_end_process "$TONE_PID"
    TONE_PID=""
}

# Seconds since the recording on the sink began.
stream_now() {
    rig_now
}
