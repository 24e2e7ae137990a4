#!/usr/bin/env bash
# A program's own sound stream through the real sound server, case by case
# (the argument):
#   out       audioOut writes a 440 Hz sine at amplitude 0.5: the sink hears
#             it at that pitch and level (RMS 0.354), and its end at the
#             program's end fades out without a click
#   in        a 660 Hz tone at amplitude 0.4 plays into the sink; audioIn,
#             recording the sink's monitor, receives it at that pitch and
#             level, in blocks of 256 frames, ticks in order
#   duplex    both at once, beside a sound player: a 440 Hz sine from
#             audioOut and a looping sample from the player reach the sink
#             together, and audioIn hears both; loud enough together to pass
#             full scale, they come out under the limiter's ceiling
#   bad       audioOut writes NaN and infinities for half a second: silence
#             there, the sine before and after
#   missing   audioIn from a capture device that does not exist: one error
#             line, no call, the program runs and ends as usual; the device
#             list it printed first names the null sink as the default
#             output (SDL lists no monitor source)
#   restarted the server is killed while audioIn records and started again:
#             the tone is received again, without a restart of the program
#   frozen    the server is frozen while both directions run: the program
#             ends on Escape within a second (the engine gives a device 0.3 s
#             to close, a capture 0.1 s; the rest is margin for a busy machine)
#   frozen_at_start  the server is frozen before the program starts: its
#             stream's set-up does not wait for it (the window shows), and
#             it ends on Escape within a second
#   slow10, slow50  audioOut takes 10 (50) ms a 256-frame block, far more
#             than its 5.3 ms, beside a looping sample: the player is heard
#             whole, at its level and pitch (the stream's own sound breaks up)
#   inside_stop, inside_close, inside_start, inside_setup, inside_list
#             audioOut makes that stream call itself, beside a looping
#             sample: the call returns, the player plays on; after a stop
#             or close audioOut is called no more and its sine is gone,
#             after the others it goes on; SIGTERM ends the program with
#             status 0 within a second
#   inside_in_stop  audioIn stops the stream: the call returns, audioIn is
#             called no more, SIGTERM ends the program as above
#   two_streams  the kit's stream (600 Hz) and a second of the program's own
#             (1200 Hz) are heard together; the first stopped, the second
#             plays on alone
#   list_frozen  the device list asked for every frame while the server is
#             frozen: the frames go on at their pace (no gap of more than
#             0.1 s) and the threads do not pile up (one more at most)
set -euo pipefail
. "$(dirname "$0")/stream_rig.sh"

case_name=$1
stream_require_app
rig_begin
xvfb_start
stream_start_sound

case "$case_name" in
out)
    stream_start_app --out 440 0.5
    started=$(stream_now)
    sleep 1.1
    stopping=$(stream_now)
    stream_stop_app
    ended=$(stream_now)
    sleep 0.3
    rig_stop_recording
    rig_checks started="$started" stopping="$stopping" ended="$ended" <<'CHECKS'
    start = started + 0.3
    check("the sine is heard at its level", level(start=start, end=start + 0.7), expect=0.353553, tol=0.02)
    check("at its pitch", freq(band(100, 2000), start=start, end=start + 0.7), expect=440, tol=0.01)
    # A step of the sine is 0.029; the end's 5 ms fade adds 0.002. (Not
    # checked while it plays: a machine loaded with other work makes the
    # server's sink underrun now and then, whoever plays.)
    check("its end does not click", maxstep(start=stopping - 0.05), at_most=0.035)
    check("silent once the program has ended", peak(start=ended + 0.05), at_most=0.0001)
CHECKS
    ;;
in)
    stream_play_tone 660 0.4 4
    sleep 0.3
    stream_start_app --in "$RIG_DIR/in.wav"
    sleep 1.5
    stream_stop_app
    stream_stop_tone
    cat "$RIG_DIR/app.out"
    rig_checks captured="$RIG_DIR/in.wav" <<'CHECKS'
    check("audioIn receives the tone at its level", level(start=0.3, end=1.2, file=captured), expect=0.282843,
          tol=0.03)
    check("at its pitch", freq(band(100, 2000), start=0.3, end=1.2, file=captured), expect=660, tol=0.01)
CHECKS
    rig_checks log="$RIG_DIR/app.out" <<'CHECKS'
    count("blocks of 256 frames, one channel, ticks in order",
          matching(log, "frames 256 channels 1 device 0 ticks in order"), at_least=1)
    # "blocks N frames F ...": about 280 in 1.5 s (187.5 a second).
    blocks = column(lines(log, "blocks"), 0)[0]
    holds("blocks at the device's pace", 230 <= blocks <= 340)
CHECKS
    ;;
duplex)
    stream_start_app --out 440 0.6 --in "$RIG_DIR/in.wav" --play "$RIG_DIR/app/data/$LEFT_FILE"
    started=$(stream_now)
    sleep 1.2
    rig_stop_recording
    stream_stop_app
    cat "$RIG_DIR/app.out"
    rig_checks started="$started" captured="$RIG_DIR/in.wav" <<'CHECKS'
    start = started + 0.4
    check("the stream's sine is heard beside the player", freq(band(380, 500), start=start, end=start + 0.7),
          expect=440, tol=0.01)
    check("the player is heard beside the stream", level(LEFT_BAND, start=start, end=start + 0.7),
          at_least=0.3 * LEFT_RMS)
    check("together under the limiter's ceiling", peak(start=start, end=start + 0.7), at_most=0.8913)
    check("audioIn hears the stream's own sine", freq(band(380, 500), start=0.5, end=1.1, file=captured),
          expect=440, tol=0.01)
CHECKS
    ;;
bad)
    stream_start_app --out 440 0.5 --bad-from 0.6 --bad-to 1.1
    start=$(stream_now)
    sleep 1.8
    rig_stop_recording
    stream_stop_app
    rig_checks start="$start" <<'CHECKS'
    down = falls(start=start, min=0.15)
    up = rises(start=start + 0.5, min=0.15)
    count("the sine stops once where NaN is written", down, 1)
    count("and comes back once after", up, 1)
    require()
    check("silence in between", peak(start=down[0] + 0.05, end=up[0] - 0.05), at_most=0.001)
    near("for the half second written bad (s)", up[0] - down[0], 0.5, 0.05)
CHECKS
    ;;
missing)
    stream_start_app --list --in "$RIG_DIR/in.wav" --in-device "no such device"
    sleep 1
    stream_stop_app
    cat "$RIG_DIR/app.out" "$RIG_DIR/app.err"
    rig_checks log="$RIG_DIR/app.out" err="$RIG_DIR/app.err" <<'CHECKS'
    count("the device list names the null sink, the default output",
          matching(err, r"^\[ notice\] ofSoundStream: \[0\] Null Output \[in:0 out:2\] \(default out\)$"), at_least=1)
    errors = matching(err, r"^\[ error \]")
    named = matching(err, 'ofSoundStream: setup\\(\\): the capture device "no such device" could not be opened')
    holds("one error line naming the device", len(errors) == 1 and len(named) >= 1)
    blocks = column(lines(log, "blocks"), 0)
    holds("no call of audioIn", len(blocks) == 1 and blocks[0] == 0)
CHECKS
    ;;
restarted)
    stream_play_tone 660 0.4 2
    stream_start_app --in "$RIG_DIR/in.wav"
    sleep 1
    pulse_kill_server
    stream_stop_tone
    sleep 0.5
    rig_restart_sound "$RIG_DIR/after.wav"
    pactl set-default-source "$PULSE_SINK.monitor"
    stream_play_tone 880 0.4 5
    sleep 3.5
    stream_stop_app
    stream_stop_tone
    cat "$RIG_DIR/app.out"
    # The captured file holds the first tone, then (after the gap) the
    # second: the last second of it must be the second tone.
    rig_checks captured="$RIG_DIR/in.wav" <<'CHECKS'
    length = seconds(file=captured)
    check("audioIn receives the tone again after the restart", freq(band(100, 2000), start=length - 1, end=length,
          file=captured), expect=880, tol=0.01)
    check("at its level", level(start=length - 1, end=length, file=captured), expect=0.282843, tol=0.05)
CHECKS
    ;;
frozen)
    stream_start_app --out 440 0.5 --in "$RIG_DIR/in.wav"
    sleep 0.8
    pulse_freeze
    sleep 0.5
    stream_stop_app 1
    pulse_thaw
    ;;
frozen_at_start)
    pulse_freeze
    stream_start_app --out 440 0.5 --in "$RIG_DIR/in.wav"
    sleep 0.5
    stream_stop_app 1
    pulse_thaw
    ;;
slow10 | slow50)
    stream_start_app --out 2000 0.1 --slow "${case_name#slow}" --play "$RIG_DIR/app/data/$LEFT_FILE"
    started=$(stream_now)
    sleep 1.8
    rig_stop_recording
    stream_stop_app
    rig_checks started="$started" <<'CHECKS'
    start = started + 0.4
    end = start + 1.2
    check("the player is heard at its level beside the slow audioOut", level(LEFT_BAND, start=start, end=end),
          expect=LEFT_RMS, tol=0.05)
    check("at its pitch", freq(band(300, 600), start=start, end=end), expect=LEFT_FREQ, tol=0.005)
    count("whole: its level never falls", falls(LEFT_BAND, start=start, end=end, min=LEFT_RMS / 2), 0)
CHECKS
    ;;
inside_stop | inside_close | inside_start | inside_setup | inside_list | inside_in_stop)
    call=${case_name##*_}
    if [ "$case_name" = inside_in_stop ]; then
        stream_start_app --in "$RIG_DIR/in.wav" --inside-in stop 0.4 --play "$RIG_DIR/app/data/$LEFT_FILE"
    else
        stream_start_app --out 2000 0.2 --inside "$call" 0.4 --play "$RIG_DIR/app/data/$LEFT_FILE"
    fi
    started=$(stream_now)
    sleep 1.6
    rig_stop_recording
    stream_stop_app 1 TERM
    cat "$RIG_DIR/app.out"
    rig_checks started="$started" <<'CHECKS'
    check("the player plays on after the call", level(LEFT_BAND, start=started + 0.9, end=started + 1.5),
          expect=LEFT_RMS, tol=0.05)
CHECKS
    case $call in
    stop | close)
        rig_checks log="$RIG_DIR/app.out" call="$call" <<'CHECKS'
        summary = matching(log, "^inside ")
        holds("the call returned, and no call after it",
              len(summary) == 1 and summary[0] == "inside " + call + " returned, 0 calls after")
CHECKS
        if [ "$case_name" != inside_in_stop ]; then
            rig_checks started="$started" <<'CHECKS'
            check("the stream's sine is gone", level(band(1800, 2200), start=started + 0.9, end=started + 1.5),
                  at_most=0.005)
CHECKS
        fi
        ;;
    *)
        rig_checks log="$RIG_DIR/app.out" call="$call" <<'CHECKS'
        summary = matching(log, "^inside ")
        holds("the call returned, and audioOut goes on",
              len(summary) == 1 and len(matching(log, "^inside " + call + " returned, [1-9][0-9]* calls after$")) == 1)
CHECKS
        rig_checks started="$started" <<'CHECKS'
        check("the stream's sine goes on", level(band(1800, 2200), start=started + 0.9, end=started + 1.5),
              expect=0.141421, tol=0.05)
CHECKS
        ;;
    esac
    ;;
two_streams)
    stream_start_app --out 600 0.2 --second 1200 0.2 --stop-first 1.0
    start=$(stream_now)
    sleep 1.9
    rig_stop_recording
    stream_stop_app
    rig_checks start="$start" <<'CHECKS'
    check("the first stream's sine is heard", level(band(500, 700), start=start + 0.3, end=start + 0.9),
          expect=0.141421, tol=0.05)
    check("together with the second's", level(band(1100, 1300), start=start + 0.3, end=start + 0.9),
          expect=0.141421, tol=0.05)
    check("the first stopped, the second plays on", level(band(1100, 1300), start=start + 1.3, end=start + 1.9),
          expect=0.141421, tol=0.05)
    check("without the first", level(band(500, 700), start=start + 1.3, end=start + 1.9), at_most=0.005)
CHECKS
    ;;
list_frozen)
    stream_start_app --out 440 0.2 --list-every-frame
    sleep 1
    frozen=${EPOCHREALTIME/,/.}
    pulse_freeze
    sleep 3
    thawed=${EPOCHREALTIME/,/.}
    pulse_thaw
    sleep 0.3
    stream_stop_app
    # Each frame's line: "frame T threads N devices D".
    rig_checks log="$RIG_DIR/app.out" frozen="$frozen" thawed="$thawed" <<'CHECKS'
    frames = lines(log, "frame")
    held = between(frames, 0, frozen, thawed)
    count("the frames go on while the server is frozen (3 s)", held, at_least=90)
    gap = longest_wait(column(frames, 0), frozen, thawed)
    holds("no frame held longer than 0.1 s by the device list", gap <= 0.1)
    before = column(below(frames, 0, frozen), 2)[-1]
    most = max(column(held, 2))
    holds("the threads do not pile up (one lister at most)", most <= before + 1)
CHECKS
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
rig_finish
