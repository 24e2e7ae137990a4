#!/usr/bin/env bash
# A termination signal ends the program in order even while its display
# server is frozen (Xvfb under SIGSTOP, as a hung X server): the main
# thread then waits on the server inside a buffer swap and cannot come back
# to the loop. With the left loop sounding, the display is frozen and the
# signal sent: the program ends within 2 s with status 0, and its sound
# fades out rather than stops dead.
# Usage: display_frozen.sh TERM | INT | HUP
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"
signal=${1:?which signal: TERM, INT or HUP}

rig_start_all
# The X server must run again before the rig can stop it.
trap 'kill -CONT "$XVFB_PID" 2>/dev/null || true; rig_end' EXIT
rig_presses_taken "left 256 384"
sleep 0.3
kill -STOP "$XVFB_PID"
# Some frames' time for the program to get stuck in its next swap.
sleep 0.3
sent=${EPOCHREALTIME/,/.}
kill -s "$signal" "$DUET_PID"
rig_wait_exit 2
echo "- SIG$signal: the program ended $(rig_seconds_since "$sent") s after it, expected within 2 s"
kill -CONT "$XVFB_PID"
sleep 0.4
rig_stop_recording

rig_checks <<'CHECKS'
stop = lastsound(ch=0, threshold=0.0005)
end = seconds()
holds("sound, and enough recorded after it", stop > 0.1 and end - stop >= 0.2)
fades_out(stop)
CHECKS
rig_finish
