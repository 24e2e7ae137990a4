#!/usr/bin/env bash
# The sound server is killed while the left loop plays and started again in
# the same place a second later: the program's sound comes back by itself.
# The loop is heard again without a press, fading in, one pass every 0.5 s
# in step with where it was before the outage (the mixer kept time
# meanwhile); a right press made once the server is back is heard; a left
# press restarts the loop (one voice, at the new volume: the old one was
# stopped through its handle); Escape ends the program with status 0.
set -euo pipefail
. "$(dirname "$0")/../lib/sound_rig.sh"

rig_start_all
rig_press 256 384
sleep 0.6
rig_stop_recording
before_t0=$PULSE_RECORD_T0
rig_checks <<'CHECKS'
on = rises(LEFT_BAND, min=0.5 * LEFT_RMS / 2)
count("the press starts the left loop", on, 1)
CHECKS
[ "$RIG_FAILED" -eq 0 ] || rig_finish
before=$RIG_RECORDING

pulse_kill_server
sleep 1
rig_restart_sound "$RIG_DIR/after.wav"
after_t0=$PULSE_RECORD_T0
# The program finds the server once it answers on its usual socket, as
# the recording starts: it tries again at most 2 s apart, so its stream is
# back within a few seconds. Then it is left alone for 1.5 s, pressed on
# the right, then on the left; their sounds are told apart by band and by
# time.
rig_wait_for_stream "the server's return"
back_at=$STREAM_BACK_AT
sleep 1.5
right_clock=${EPOCHREALTIME/,/.}
rig_press 768 384
sleep 1
left_clock=${EPOCHREALTIME/,/.}
rig_press 384 100
sleep 1.2
rig_stop_recording

rig_checks before="$before" before_t0="$before_t0" after_t0="$after_t0" back_at="$back_at" \
    right_clock="$right_clock" left_clock="$left_clock" <<'CHECKS'
loop = 0.5 * LEFT_RMS
on = rises(LEFT_BAND, min=loop / 2, file=before)
loop_start = before_t0 + on[0]
right_at = right_clock - after_t0
left_at = left_clock - after_t0
check("the loop sounds again without a press", level(LEFT_BAND, start=back_at + 0.4, end=right_at - 0.1),
      expect=loop, tol=0.05)
marks = rises(band(700, 1060, tw=300), start=back_at, end=right_at, min=loop / 2)
count("the loop's passes come back", marks, at_least=2)
# How far the pass is from where 0.5 s passes since the first onset put
# it: the two recordings' clocks agree to about 10 ms, and both streams
# have about the same latency (within 15 ms in runs here).
passes = (after_t0 + marks[0] - loop_start) / LEFT_SECONDS
near("a pass begins where the loop's own time puts it (s off)", (passes - floor(passes + 0.5)) * LEFT_SECONDS,
     0, 0.04)

# The return fades in, as every start does, rather than going on
# mid-waveform. The sink's monitor loses the first few milliseconds of a new
# stream (5 to 8 ms seen), so the fade is judged just after them: the first
# full cycle of the tone heard peaks well below the loop's own peak (a return
# mid-waveform has it at full height).
first = firstsound(ch=0, end=back_at + 0.3)
own = peak(ch=0, start=back_at + 0.4, end=right_at - 0.1)
check("the loop comes back fading in: its first cycle peaks at most 0.8 of its own peak",
      peak(start=first, end=first + 0.0025), at_most=0.8 * own)

voice = 0.5 * RIGHT_RMS
right_on = rises(RIGHT_BAND, start=right_at, min=voice / 2)
count("the right press after the return is heard", right_on, 1)
check("the left press restarts the loop: one voice, at its volume", level(LEFT_BAND, start=left_at + 0.3,
      end=left_at + 1.1), expect=(1 - 100 / 768) * LEFT_RMS, tol=0.05)
CHECKS

rig_escape
rig_wait_exit_after_window 10 0.5
rig_finish
