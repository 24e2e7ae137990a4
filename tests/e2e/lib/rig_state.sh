# shellcheck shell=bash
# shellcheck disable=SC2034 # the rig's state: each is read by other files of the rig and by the tests
# Every variable the end-to-end rig keeps, declared and set once here: the
# other files of tests/e2e/lib read and change these and make no globals of
# their own (a function's own values are locals, or its arguments). Every
# file of the rig sources this first; a second source changes nothing.
# What a run is given comes from the environment: DUET_BACKEND and the
# rest (rig_backend.sh, program_file.sh), SOUND_ANALYSE, SOUND_FIXTURES,
# FRAME_CHECK, DUET_DATA, DUET_WEB_DRIVER.
[ -z "${RIG_STATE_SET:-}" ] || return 0
RIG_STATE_SET=1

# The rig's own folder, and the tests' folder beside it.
RIG_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The backend the rig drives: desktop, wine, qemu or web (rig_backend.sh).
RIG_BACKEND=${DUET_BACKEND:-desktop}

# The run (sound_rig.sh)
RIG_DIR=""            # the run's folder: the program's copy, recordings, logs
RIG_PROGRAM=""        # the program's copy in $RIG_DIR/app
RIG_FAILED=0          # 1 once a check failed
RIG_RECORDING=""      # the recording the checks measure
DUET_PID=""           # the running program (the page's driver on the web)
DUET_WINDOW=""        # the program's X window (desktop driver)
DUET_STATUS=""        # the program's exit status, once it ended
STREAM_BACK_AT=""     # when the program's stream came back, in s into the recording
LEFT_BAND=()          # analysis options for the left sample's band (set by rig_begin)
RIGHT_BAND=()         # and for the right one's
# rig_begin also sets the samples' figures (LEFT_RMS, LEFT_SECONDS, ...),
# from `$SOUND_FIXTURES --describe`.

# A program run by the window and fault tests (program.sh, app.sh)
E2E_TMP=""            # the test's folder (the sound rig's is $RIG_DIR)
PROGRAM_ENV=()        # env's arguments every program under test starts with
PROGRAM_PID=""        # the program started by program_start
PROGRAM_STATUS=""     # its exit status (wait_for_exit_within)
WINDOW=""             # its window (find_window)
FRAME=()              # duet_frame_check's options for a whole frame (app_frame)

# The X server (xvfb.sh)
XVFB_PID=""           # the test's Xvfb; DISPLAY is exported to match

# The sound server (pulse.sh)
PULSE_SINK=test_sink  # the null sink's name
PULSE_RATE=48000      # its rate, and the recordings'
PULSE_PID=""          # the server
PULSE_KEEPALIVE_PID="" # the low-latency reader that keeps the sink at real-time pace
PULSE_RECORD_PID=""   # the recorder
PULSE_DRAIN_PID=""    # the reader of the unpaced sink's pipe
PULSE_FROZEN=0        # 1 while the server is stopped (SIGSTOP)
PULSE_DIR=""          # the server's folder
PULSE_RIG_SOCKET=""   # the socket only the rig uses, open before the clients' one
PULSE_SINK_MODULE=""  # the sink's module number, for unloading it
PULSE_RECORD_T0=""    # wall time ($EPOCHREALTIME) of the newest recording's first frame

# The page in a browser (web_page.sh, web_rig.sh)
WEB_DRIVER_JS=$(cd "$RIG_LIB/../web/driver" && pwd) # the page driver's scripts
WEB_DIR=""            # the folder holding the page's folder, its shots and logs
WEB_SERVER_PID=""     # the page's HTTP server
WEB_DRIVER=()         # the driver coprocess's pipes (bash's coproc)
WEB_DRIVER_CHILD=""   # the driver's process (bash forgets the coprocess's once it ends)
WEB_DRIVER_STUCK=0    # 1 once the driver did not answer in time
WEB_ANSWER=""         # the driver's answer to the last command
WEB_OWN_XVFB=0        # 1 when the page started an X server of its own
WEB_OWN_PULSE=0       # 1 when it started a sound server of its own
WEB_CONSOLE_CHECKED=0 # 1 once the console was checked
WEB_CONSOLE_FAILED=0  # 1 when it held a line the program did not mean to print
WEB_CONSOLE_ALLOW=""  # a test's own console lines that are expected (a regular expression)

# The stream tests' program (tests/e2e/streams/stream_rig.sh)
STREAM_PID=""         # the stream test program
STREAM_WINDOW=""      # its window
TONE_PID=""           # the tone another client plays into the sink

# Examples' checks (level_meter.sh, spectrum_bars.sh)
METER_TONE_PID=""     # the tone the level meter hears
BARS_PY=$(cd "$RIG_LIB/../package" && pwd)/spectrum_bars.py # the judge of the spectrum's bars
BARS_SHOT=""          # the command that writes a shot of the bars (set by the test)
BARS_BOTTOM=""        # the row the bars stand on (empty: the last)
