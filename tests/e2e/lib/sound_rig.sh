# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the rig's state, read by the tests that source this
# The rig of the end-to-end sound tests: a run directory with a copy of the
# program beside a data folder of known samples, the program started under
# the test's own X server, presses and keys as a user makes them, and checks
# on what the sound server recorded. Source it (it brings xvfb.sh and pulse.sh):
#   rig_begin                  # run directory, fixtures, EXIT trap
#   xvfb_start; rig_start_sound    # (rig_start_sound: server + recording)
#   rig_start_duet             # returns once the first frame is drawn
#   rig_press 256 384; sleep 1
#   rig_stop_recording
#   rig_checks <<'CHECKS'         # the checks, a table (sound_checks.py)
#   check("what it shows", level(start=1, end=2), expect=0.5 * LEFT_RMS, tol=0.02)
#   CHECKS
#   rig_finish                 # exit status: 0 when every check passed
#
# Expects in the environment: DUET (the program), SOUND_ANALYSE and
# SOUND_FIXTURES (the analysis tool and the fixture generator).
#
# The steps that differ between backends (start, press, Escape, the wait
# for the end, a pixel, the text) are the backend's driver's: which one
# runs for each backend is in rig_backend.sh. The rig's state is in
# rig_state.sh.

. "$(dirname "${BASH_SOURCE[0]}")/rig_state.sh"
. "$RIG_LIB/xvfb.sh"
. "$RIG_LIB/pulse.sh"
. "$RIG_LIB/program_file.sh"
# shellcheck source=tests/e2e/lib/desktop_rig.sh
. "$RIG_LIB/desktop_rig.sh"
# shellcheck source=tests/e2e/lib/web_rig.sh
. "$RIG_LIB/web_rig.sh"

# A test of the program ends here, as skipped, when there is no program yet.
rig_require_duet() {
    if ! rig_duet_built; then
        echo "skipped: $(duet_what) is not built"
        exit 77
    fi
}

rig_begin() {
    : "${SOUND_ANALYSE:?}" "${SOUND_FIXTURES:?}"
    RIG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/duet-sound.XXXXXX")
    export E2E_TMP=$RIG_DIR
    trap rig_end EXIT
    program_env "$RIG_DIR/cache"
    eval "$("$SOUND_FIXTURES" --describe)"
    mkdir -p "$RIG_DIR/app/data"
    "$SOUND_FIXTURES" "$RIG_DIR/app/data"
    rig_begin_files
}

# The program's copy beside the fixtures.
rig_begin_files() {
    if rig_duet_built; then RIG_PROGRAM=$(duet_copy_into "$DUET" "$RIG_DIR/app"); fi
}

# Stops whatever is still running; keeps the run directory when a check
# failed, so that the recording and the logs can be looked at.
rig_end() {
    local status=$?
    rig_stop_program
    pulse_stop
    xvfb_stop
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] || [ "$RIG_FAILED" -ne 0 ]; then
        echo "kept for a look: $RIG_DIR"
    else
        rm -rf "$RIG_DIR"
    fi
}

rig_finish() {
    rig_last_checks
    if [ "$RIG_FAILED" -ne 0 ]; then
        echo "FAILED"
        exit 1
    fi
    echo "passed"
    exit 0
}

rig_fail() {
    echo "FAIL: $*"
    RIG_FAILED=1
}

# The sound server, then the recorder on its null sink.
rig_start_sound() {
    pulse_start "$RIG_DIR"
    RIG_RECORDING=$RIG_DIR/out.wav
    pulse_record_start "$RIG_RECORDING"
}

rig_stop_recording() {
    pulse_record_stop
}

# The sound server started again where it was (after pulse_kill_server), and
# a new recording on it, into $1; the checks measure that one from then on.
rig_restart_sound() {
    pulse_start "$RIG_DIR"
    RIG_RECORDING=$1
    pulse_record_start "$RIG_RECORDING"
}

# Where a half's line of text starts ("left" or "right"), for
# rig_text_print.
rig_text_x() {
    if [ "$1" = left ]; then echo 16; else echo 528; fi
}

# Waits (up to 5 s) until a half's text differs from the fingerprint $2.
rig_wait_text_change() {
    local half=$1 before=$2 waited=0
    while [ "$(rig_text_print "$half")" = "$before" ]; do
        [ "$waited" -lt 100 ] || { rig_fail "the $half text did not change"; return 0; }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
}

# After a wait for the program's end: fails unless it ended with status 0.
rig_expect_status_0() {
    echo "- the program ended with status $DUET_STATUS, expected 0"
    [ "$DUET_STATUS" = 0 ] || rig_fail "exit status $DUET_STATUS, expected 0"
}

# The checks of a test, declared as a table on standard input and judged
# by tests/e2e/sound/tools/sound_checks.py on the current recording (its
# header and tests/e2e/sound/README.md say how a table is written); the
# arguments, NAME=VALUE, are figures the table may name beside the
# fixtures' (times the test took, other recordings).
#   rig_checks start="$start" <<'CHECKS'
#   check("the loop's level", level(LEFT_BAND, start=start + 0.1), expect=0.5 * LEFT_RMS, tol=0.02)
#   CHECKS
rig_checks() {
    local status=0
    python3 "$RIG_LIB/../sound/tools/sound_checks.py" --analyse "$SOUND_ANALYSE" --fixtures "$SOUND_FIXTURES" \
        --recording "$RIG_RECORDING" "$@" || status=$?
    [ "$status" -eq 0 ] || RIG_FAILED=1
}

# Seconds since the moment $1 (an $EPOCHREALTIME, six places, as
# PULSE_RECORD_T0 has), to six places.
rig_seconds_since() {
    local then=${1/,/.} t sign=""
    t=$(( ${EPOCHREALTIME/[.,]/} - ${then/./} ))
    [ "$t" -ge 0 ] || { sign=-; t=$(( -t )); }
    printf '%s%d.%06d\n' "$sign" $(( t / 1000000 )) $(( t % 1000000 ))
}

# Seconds since the current recording began: a time a table measures from.
rig_now() { rig_seconds_since "$PULSE_RECORD_T0"; }

# Arithmetic on decimals, which bash has not, for the waits' own clocks
# (a test's figures are the analyser's: rig_checks).
calc() {
    awk "BEGIN { printf \"%.6f\", $* }"
}

# The whole rig for a test of the program: X server, sound server with the
# recorder running, and the program with its first frame drawn.
rig_start_all() {
    rig_require_duet
    rig_begin
    xvfb_start
    rig_start_sound
    rig_start_duet
}

# Presses, each given as "half x y", each shown taken by its half's text
# changing (a volume different from the one shown before).
rig_presses_taken() {
    local press half x y before
    for press in "$@"; do
        read -r half x y <<<"$press"
        before=$(rig_text_print "$half")
        rig_press "$x" "$y"
        rig_wait_text_change "$half" "$before"
    done
}

# Sleeps until $2 seconds after the moment $1 (an $EPOCHREALTIME), so that
# presses keep to a schedule whatever each xdotool call takes.
rig_sleep_until() {
    local left
    left=$(calc "$1 + $2 - ${EPOCHREALTIME/,/.}")
    awk "BEGIN { exit !($left > 0) }" && sleep "$left" || true
}

# Waits up to 5 s for the program's stream to be on the server (after the
# server or its sink came back), and sets STREAM_BACK_AT to when it was
# seen, in seconds into the current recording if any; $1 says after what, for the
# messages. Ends the test when it does not come.
rig_wait_for_stream() {
    local waited=0
    until [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]; do
        [ "$waited" -lt 100 ] || { rig_fail "the program's stream did not come within 5 s of $1"; rig_finish; }
        sleep 0.05
        waited=$(( waited + 1 ))
    done
    STREAM_BACK_AT=$(calc "${EPOCHREALTIME/,/.} - ${PULSE_RECORD_T0:-0}")
    echo "- the program's stream came about $(( waited * 50 )) ms after $1"
}

# Fails unless the program wrote nothing on stdout or stderr.
rig_check_printed_nothing() {
    local stream
    for stream in out err; do
        echo "- std$stream: $(wc -c <"$RIG_DIR/duet.$stream") bytes, expected none"
        [ ! -s "$RIG_DIR/duet.$stream" ] || { sed 's/^/    /' "$RIG_DIR/duet.$stream"; rig_fail "the program printed on std$stream"; }
    done
}

