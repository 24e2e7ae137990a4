#!/usr/bin/env bash
# Click-to-sound of the real program: the program runs under the benchmark's
# X server and sound server with a data folder of known samples (the
# end-to-end tests' fixtures: the right one is a sweep that sounds from its
# first frame), and bench_click_duet presses its right half again and again
# while the stamped capture records.
# Usage: run_click.sh OUT_DIR --starts N
# Needs DISPLAY, the sound server of lib/servers.sh and BIN set.
set -euo pipefail
out=$1
shift
app="$out/click-app"
mkdir -p "$app/data"
cp "$BIN/duet" "$app/duet"
"$BIN/duet_e2e_sound_fixtures" "$app/data"
"$app/duet" >"$out/click-duet.log" 2>&1 &
duet=$!
# Its window, mapped: no window manager, so it sits at the screen's corner.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --pid "$duet" >/dev/null 2>&1 && break
  sleep 0.05
done
# The right sample at speed 1 (the middle of the right half), near full volume.
"$(dirname "$0")/run_latency.sh" click "$out" "$BIN/bench_click_duet" --x 768 --y 8 --pause 0.8 "$@"
kill -TERM "$duet" 2>/dev/null || true
wait "$duet" || true
