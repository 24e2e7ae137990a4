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
level=$(calc "0.5 * $LEFT_RMS")
read -r -a on <<<"$(rig_steps rises "${LEFT_BAND[@]}" --min "$(calc "$level / 2")")"
rig_check_count "the press starts the left loop" 1 "${on[@]}"
[ "$RIG_FAILED" -eq 0 ] || rig_finish
loop_start=$(calc "$before_t0 + ${on[0]}")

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
right_at=$(calc "${EPOCHREALTIME/,/.} - $after_t0")
rig_press 768 384
sleep 1
left_at=$(calc "${EPOCHREALTIME/,/.} - $after_t0")
rig_press 384 100
sleep 1.2
rig_stop_recording

rig_check "the loop sounds again without a press" level "${LEFT_BAND[@]}" \
    --from "$(calc "$back_at + 0.4")" --to "$(calc "$right_at - 0.1")" --expect "$level" --tol 0.05
read -r -a marks <<<"$(rig_steps rises --band 700 1060 --tw 300 --from "$back_at" --to "$right_at" \
    --min "$(calc "$level / 2")")"
if [ "${#marks[@]}" -lt 2 ]; then
    rig_fail "the loop's passes came ${#marks[@]} times back (${marks[*]}), expected 2 or more"
else
    # How far the pass is from where 0.5 s passes since the first onset put
    # it: the two recordings' clocks agree to about 10 ms, and both streams
    # have about the same latency (within 15 ms in runs here).
    offset=$(awk "BEGIN { d = ($after_t0 + ${marks[0]} - $loop_start) / $LEFT_SECONDS;
        printf \"%.6f\", (d - int(d + 0.5)) * $LEFT_SECONDS }")
    rig_check_near "a pass begins where the loop's own time puts it (s off)" "$offset" 0 0.04
fi

# The return fades in, as every start does, rather than going on
# mid-waveform. The sink's monitor loses the first few milliseconds of a new
# stream (5 to 8 ms seen), so the fade is judged just after them: the first
# full cycle of the tone heard peaks well below the loop's own peak (a return
# mid-waveform has it at full height).
first=$("$SOUND_ANALYSE" "$RIG_RECORDING" firstsound --ch 0 --to "$(calc "$back_at + 0.3")" | awk '{print $NF}')
own=$("$SOUND_ANALYSE" "$RIG_RECORDING" peak --ch 0 --from "$(calc "$back_at + 0.4")" \
    --to "$(calc "$right_at - 0.1")" | awk '{print $NF}')
if awk "BEGIN { exit !($first < 0) }"; then
    rig_fail "no sound in the recording up to the stream's return"
else
    rig_check "the loop comes back fading in: its first cycle peaks at most 0.8 of its own peak ($own)" \
        peak --from "$first" --to "$(calc "$first + 0.0025")" --at-most "$(calc "0.8 * $own")"
fi

voice=$(calc "0.5 * $RIGHT_RMS")
read -r -a right_on <<<"$(rig_steps rises "${RIGHT_BAND[@]}" --from "$right_at" --min "$(calc "$voice / 2")")"
rig_check_count "the right press after the return is heard" 1 "${right_on[@]}"
new_level=$(calc "(1 - 100 / 768) * $LEFT_RMS")
rig_check "the left press restarts the loop: one voice, at its volume" level "${LEFT_BAND[@]}" \
    --from "$(calc "$left_at + 0.3")" --to "$(calc "$left_at + 1.1")" --expect "$new_level" --tol 0.05

rig_escape
rig_wait_exit_after_window 10 0.5
rig_finish
