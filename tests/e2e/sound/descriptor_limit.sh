#!/usr/bin/env bash
# The program started with a low limit on open descriptors (ulimit -n 16),
# too low for a connection to the sound server: it draws and takes presses,
# silent, and prints nothing while its keeper tries again and again. Once
# the limit is raised (prlimit, on the running program) the keeper's next
# attempt, at most about 2 s later, opens the device, and the loop pressed
# before is heard without another press. Escape ends it with status 0.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
command -v prlimit >/dev/null || { echo "skipped: no prlimit"; exit 77; }
rig_begin
xvfb_start
rig_start_sound
# The limit for the program alone (the rig's own tools need more); its hard
# limit stays where it was, so the soft one can be raised again. (Before
# the program's own runner, if it has one: an emulator.)
DUET_RUNNER="prlimit --nofile=16:$(ulimit -Hn) -- ${DUET_RUNNER:-}" rig_start_duet
rig_presses_taken "left 256 384"
# Attempts at about 0, 0.1, 0.3, 0.7, 1.5 and 3.1 s after the start.
sleep 3.5
rig_check_printed_nothing
[ -z "$(pactl list short sink-inputs 2>/dev/null)" ] || rig_fail "a stream opened with no descriptor to spare"

prlimit --pid "$DUET_PID" --nofile="$(ulimit -Hn)"
rig_wait_for_stream "the limit's raise"
back_at=$STREAM_BACK_AT
sleep 1
rig_stop_recording
rig_checks back_at="$back_at" <<'CHECKS'
check("the loop sounds once the stream is there", level(LEFT_BAND, start=back_at + 0.3, end=back_at + 0.9),
      expect=0.5 * LEFT_RMS, tol=0.05)
CHECKS

rig_escape
rig_wait_exit 10
rig_check_printed_nothing
rig_finish
