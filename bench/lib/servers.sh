# Sourced by the benchmark scripts: starts a private X server and a private
# sound server for one run, and stops exactly what it started.
# Needs RUN (a scratch folder) set by the caller.

bench_started_pids=()

bench_stop_servers() {
  local pid
  [ -n "${bench_pulse_pid:-}" ] && bench_started_pids+=("$bench_pulse_pid")
  for pid in "${bench_started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The sound server is no child of ours: wait for it (and the others) by polling.
  for pid in "${bench_started_pids[@]}"; do
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  done
  bench_started_pids=()
  bench_pulse_pid=""
}

# Xvfb on the first free display from 90 on, its screen 1280x1024 or the
# size given (WxH); exports DISPLAY.
bench_start_xvfb() {
  local number=90
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 "${1:-1280x1024}x24" +extension GLX -nolisten tcp -noreset >"$RUN/xvfb.log" 2>&1 &
  bench_started_pids+=($!)
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
  export DISPLAY=":$number"
}

# PulseAudio with a 48 kHz float null sink as the default sink, plus the
# low-latency reader that keeps the sink from running seconds ahead.
bench_start_pulse() {
  export HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/xdg"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # No CPU limit: the server's own watchdog ends it after a spell of high
  # load, which a loop of small blocks on a busy machine can reach (as the
  # end-to-end rig's server, tests/e2e/lib/pulse.sh).
  pulseaudio -n -D --exit-idle-time=-1 --system=false --no-cpu-limit --log-target="file:$RUN/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=test_sink rate=48000 channels=2 format=float32le"
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  bench_pulse_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid")
  pactl set-default-sink test_sink
  setsid parec --latency-msec=10 -d test_sink.monitor --raw >/dev/null 2>&1 </dev/null &
  bench_started_pids+=($!)
  sleep 2.5
}
