#!/usr/bin/env bash
# Press-to-sound of one engine through the private sound server: starts the
# stamped capture, runs the engine's player, stops the capture, analyses.
# Usage: run_latency.sh NAME OUT_DIR PLAYER [player args...]
# Needs the sound server of lib/servers.sh running and BIN set.
set -euo pipefail
name=$1 out=$2
shift 2
"$BIN/bench_pulse_capture" test_sink.monitor "$out/$name.raw" "$out/$name.times" &
capture=$!
for _ in $(seq 1 100); do [ -s "$out/$name.times" ] && break; sleep 0.05; done
"$@" >"$out/$name.starts" 2>"$out/$name.player.log" || echo "$name: player failed (see $out/$name.player.log)" >&2
sleep 0.3
kill -TERM "$capture"
wait "$capture" || true
"$BIN/bench_latency_analyse" --name "latency_$name" --capture "$out/$name.raw" \
  --times "$out/$name.times" --starts "$out/$name.starts"
rm -f "$out/$name.raw"
