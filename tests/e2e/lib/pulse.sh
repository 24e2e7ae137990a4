# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the server's state, read by the scripts that source this
# A private PulseAudio server for one end-to-end test: a null sink, a reader
# that keeps the sink in step with real time, and a recorder on the sink's
# monitor. Source it from a test script:
#   . "$(dirname "$0")/../lib/pulse.sh"
#   pulse_start "$dir"          # HOME and XDG_RUNTIME_DIR inside $dir
#   pulse_record_start "$dir/out.wav"
#   ...                         # clients find the server by XDG_RUNTIME_DIR
#   pulse_record_stop
#   pulse_stop                  # also safe from an EXIT trap, and twice
#
# A test may also freeze the server (pulse_freeze: SIGSTOP, as a hung server
# would be), thaw it, kill it and start it again in the same place
# (pulse_start again), so that its clients find it where they lost it; or
# start it without a sink (pulse_start_server, pulse_open_to_clients) and
# load and unload its sink while clients play (pulse_load_sink,
# pulse_unload_sink), or give it a sink that runs ahead of real time
# (pulse_load_unpaced_sink).
#
# Everything lives under the test's own directory (socket, cookie, logs), so
# several tests can run side by side, each with its own server. Its state
# is in rig_state.sh.
. "$(dirname "${BASH_SOURCE[0]}")/rig_state.sh"

# Stops one process of ours by its id and reaps it.
pulse_end_process() {
    local pid=$1 signal=${2:-TERM}
    [ -n "$pid" ] || return 0
    kill "-$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Starts the server with its home in $1 and waits until it answers and the
# sink runs at real-time pace. Exports HOME and XDG_RUNTIME_DIR (a client
# started afterwards finds the server through them, as a desktop session would).
# Until the sink keeps pace the server answers only on a socket of the rig's
# own, so a client that looks for it all the while (a program whose server
# was restarted) finds it settled, as a desktop's would be.
pulse_start() {
    pulse_start_server "$1" || return 1
    pulse_load_sink
    pulse_open_to_clients
}

# The server alone, without a sink (as a minimal or system-mode server, or a
# container's, may be), answering on the rig's socket only; the same
# exports as pulse_start.
pulse_start_server() {
    local dir=$1 waited=0
    export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/xdg"
    mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR" 2>/dev/null || [ -d "$XDG_RUNTIME_DIR" ]
    PULSE_DIR=$dir
    PULSE_RIG_SOCKET="unix:$dir/rig.socket"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --no-cpu-limit \
        --log-target="file:$dir/pulse.log" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/rig.socket" \
        </dev/null >/dev/null 2>&1 &
    PULSE_PID=$!
    until PULSE_SERVER=$PULSE_RIG_SOCKET pactl info >/dev/null 2>&1; do
        kill -0 "$PULSE_PID" 2>/dev/null && [ "$waited" -lt 200 ] || {
            echo "pulseaudio did not start; its log:" >&2
            cat "$dir/pulse.log" >&2
            return 1
        }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
}

# The server started by pulse_start_server answering clients on its usual
# socket, sink or none.
pulse_open_to_clients() {
    PULSE_SERVER=$PULSE_RIG_SOCKET pactl load-module module-native-protocol-unix auth-anonymous=1 >/dev/null
}

# Loads the null sink as the default one, with its keepalive reader, and
# returns once the sink keeps pace with real time.
pulse_load_sink() {
    PULSE_SINK_MODULE=$(PULSE_SERVER=$PULSE_RIG_SOCKET pactl load-module module-null-sink \
        sink_name="$PULSE_SINK" rate="$PULSE_RATE" channels=2 format=float32le)
    PULSE_SERVER=$PULSE_RIG_SOCKET pactl set-default-sink "$PULSE_SINK"
    # Without a low-latency reader the null sink renders about 2 s ahead of
    # real time, and a new stream then gets one callback in a second. The
    # reader needs that long attached before the sink keeps pace.
    PULSE_SERVER=$PULSE_RIG_SOCKET parec --latency-msec=10 -d "$PULSE_SINK.monitor" --raw >/dev/null 2>&1 </dev/null &
    PULSE_KEEPALIVE_PID=$!
    sleep 2.5
}

# Loads, as the default sink, one that takes its streams as fast as they
# are rendered: a pipe drained at once. A stopped server's null sink does
# so for a while when it goes on, catching its clock up; this one does for
# as long as it is there.
pulse_load_unpaced_sink() {
    PULSE_SINK_MODULE=$(PULSE_SERVER=$PULSE_RIG_SOCKET pactl load-module module-pipe-sink sink_name=unpaced \
        file="$PULSE_DIR/unpaced.fifo" rate="$PULSE_RATE" channels=2 format=float32le)
    cat "$PULSE_DIR/unpaced.fifo" >/dev/null &
    PULSE_DRAIN_PID=$!
    PULSE_SERVER=$PULSE_RIG_SOCKET pactl set-default-sink unpaced
}

# Unloads the sink, the server's only one: its streams, the keepalive and
# the recorder lose it.
pulse_unload_sink() {
    PULSE_SERVER=$PULSE_RIG_SOCKET pactl unload-module "$PULSE_SINK_MODULE"
    PULSE_SINK_MODULE=""
    pulse_record_stop
    pulse_end_process "$PULSE_KEEPALIVE_PID"
    PULSE_KEEPALIVE_PID=""
}

# Records the sink's monitor (float, stereo, 48 kHz) into the WAV file $1,
# and returns once samples are arriving. Sets PULSE_RECORD_T0 to the wall
# time of the recording's first frame, as far as the file's growth tells
# (within about 10 ms), so that two recordings can be laid on one clock.
pulse_record_start() {
    local file=$1 waited=0 size now
    parecord --latency-msec=10 -d "$PULSE_SINK.monitor" --file-format=wav --format=float32le \
        --rate="$PULSE_RATE" --channels=2 "$file" </dev/null >/dev/null 2>&1 &
    PULSE_RECORD_PID=$!
    # Past the 44-byte header plus a few hundred frames of data.
    while :; do
        now=${EPOCHREALTIME/,/.}
        size=$(stat -c %s "$file" 2>/dev/null || echo 0)
        [ "$size" -le 4096 ] || break
        kill -0 "$PULSE_RECORD_PID" 2>/dev/null && [ "$waited" -lt 2000 ] || {
            echo "parecord did not start recording" >&2
            return 1
        }
        sleep 0.002
        waited=$(( waited + 1 ))
    done
    PULSE_RECORD_T0=$(awk "BEGIN { printf \"%.6f\", $now - ($size - 44) / (8 * $PULSE_RATE) }")
}

# Ends the recording; the WAV file is complete afterwards.
pulse_record_stop() {
    pulse_end_process "$PULSE_RECORD_PID" INT
    PULSE_RECORD_PID=""
}

# Kills the server outright, as a crash would: its clients lose it at once.
# The keepalive and the recorder go with it.
pulse_kill_server() {
    pulse_end_process "$PULSE_PID" KILL
    PULSE_PID=""
    PULSE_FROZEN=0
    pulse_record_stop
    pulse_end_process "$PULSE_KEEPALIVE_PID"
    PULSE_KEEPALIVE_PID=""
    pulse_end_process "$PULSE_DRAIN_PID"
    PULSE_DRAIN_PID=""
}

# Stops the server in its tracks (SIGSTOP), as a hung server: its socket
# still takes connections, and nothing it is asked is ever answered.
pulse_freeze() {
    kill -STOP "$PULSE_PID"
    PULSE_FROZEN=1
}

pulse_thaw() {
    [ "$PULSE_FROZEN" -eq 1 ] || return 0
    kill -CONT "$PULSE_PID" 2>/dev/null || true
    PULSE_FROZEN=0
}

pulse_stop() {
    pulse_thaw
    pulse_record_stop
    pulse_end_process "$PULSE_KEEPALIVE_PID"
    PULSE_KEEPALIVE_PID=""
    pulse_end_process "$PULSE_PID"
    PULSE_PID=""
    pulse_end_process "$PULSE_DRAIN_PID"
    PULSE_DRAIN_PID=""
}
