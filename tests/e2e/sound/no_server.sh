#!/usr/bin/env bash
# No sound server at all (none running, none to be started on demand): the
# program still starts, draws, takes presses in both halves (their text
# changes) and ends on Escape with status 0, and prints nothing on either
# console stream.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_require_duet
rig_begin
export HOME="$RIG_DIR/home" XDG_RUNTIME_DIR="$RIG_DIR/xdg"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER
# A client library may start a server itself when none answers; this one
# must find none.
printf 'autospawn = no\n' >"$RIG_DIR/client.conf"
export PULSE_CLIENTCONFIG="$RIG_DIR/client.conf"
xvfb_start
rig_start_duet

rig_presses_taken "left 256 384" "right 768 100"
rig_escape
rig_wait_exit 10
rig_check_printed_nothing
rig_finish
