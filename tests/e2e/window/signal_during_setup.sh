#!/usr/bin/env bash
# A termination signal that comes while setup() is still loading a sample
# ends the program before its first frame, the window never shown. A named
# pipe stands in for the WAV, so that the load waits. One row of the table
# per case:
#   sample_being_read      the test holds the pipe open, so the program's
#                          read waits for data; after the signal the test
#                          writes the sample into it, and the load, cut
#                          short, fails without an error line: status 0.
#   sample_without_writer  nobody ever opens the other end, so the
#                          program's open waits for a writer; the signal
#                          must end that wait (the load then fails, cut
#                          short by the program's end: no error line), not
#                          restart it: status 0.
#   second_signal          the first signal comes as the program starts,
#                          before the sound system starts; the read waits
#                          on, and a second signal once the sound device is
#                          open gets the default handling, which the first
#                          put back: the process ends at once, killed by it
#                          (status 128 + 15). The sound system installs no
#                          handler of its own in between.
# Usage: signal_during_setup.sh <case>
. "$(dirname "$0")/../lib/app.sh"

# case                    waits in   first signal once     second signal once   status   error lines
CASES='
sample_being_read         read       waiting_in_read       -                    0        0
sample_without_writer     open       waiting_in_open       -                    0        0
second_signal             read       handler_installed     sound_device_open    143      0
'

case_name=${1:?usage: signal_during_setup.sh <case>}
row=$(awk -v name="$case_name" '$1 == name' <<<"$CASES")
[ -n "$row" ] || fail "no case named $case_name"
read -r _ waits_in first_when second_when expected_status error_lines <<<"$row"

e2e_begin
program=$(program_copy "$DUET")
data="$(dirname "$program")/data"
wav=334021__tovarine__holding-a-glass-bottle.wav
cp "$DUET_DATA"/*.mp3 "$data/"
mkfifo "$data/$wav"

# Every window mapped on this display, from before the program starts.
xev -root -event substructure >"$E2E_TMP/xev.txt" 2>&1 &
xev_pid=$!
trap 'kill "$xev_pid" 2>/dev/null || true; e2e_end' EXIT
for _ in $(seq 1 100); do grep -q . "$E2E_TMP/xev.txt" 2>/dev/null && break; sleep 0.02; done

# Where the program is, as /proc shows it.
waiting_in_read() {
    local fd
    for fd in "/proc/$PROGRAM_PID/fd/"*; do
        case "$(readlink "$fd" 2>/dev/null)" in *"$data/$wav"*) return 0 ;; esac
    done
    return 1
}
waiting_in_open() { [ "$(cat "/proc/$PROGRAM_PID/wchan" 2>/dev/null)" = wait_for_partner ]; }
handler_installed() {
    local caught
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$PROGRAM_PID/status" 2>/dev/null) || return 1
    [ -n "$caught" ] && (( (0x$caught >> (15 - 1)) & 1 ))
}
sound_device_open() { grep -qs '^SDLAudio' /proc/"$PROGRAM_PID"/task/*/comm; }

# Polls (up to 10 s) until the program is where $1 says.
wait_until() {
    for _ in $(seq 1 500); do
        "$1" && return 0
        is_running "$PROGRAM_PID" || break
        sleep 0.02
    done
    fail "the program never got to $1"
}

program_start "$program"
# Opened here, after the program started so that it does not inherit it;
# for reading and writing, so that neither side's open waits for the other.
[ "$waits_in" = read ] && exec 3<>"$data/$wav"
wait_until "$first_when"
kill -TERM "$PROGRAM_PID"
if [ "$second_when" != - ]; then
    wait_until "$second_when"
    kill -TERM "$PROGRAM_PID"
elif [ "$waits_in" = read ]; then
    # The whole sample, then its end: the read sees end of file only once
    # no writer is left. The signal cancelled the load, so the program may
    # stop reading before the sample's end: the write goes through a
    # descriptor of its own, the test's reader closed first, so that it
    # then ends on a broken pipe instead of filling the pipe for good.
    exec 4>"$data/$wav"
    exec 3>&-
    cat "$DUET_DATA/$wav" >&4 2>/dev/null || true
    exec 4>&-
fi
wait_for_exit_within "$PROGRAM_PID" 5
[ "$PROGRAM_STATUS" -eq "$expected_status" ] || fail "exit status $PROGRAM_STATUS, expected $expected_status"

if [ "$(wc -l <"$E2E_TMP/stderr.txt")" -ne "$error_lines" ] ||
    { [ "$error_lines" -eq 1 ] && ! grep -qE "could not load \"([^\"]*/)?data/${wav//./\\.}\"\$" "$E2E_TMP/stderr.txt"; }; then
    cat "$E2E_TMP/stderr.txt" >&2
    fail "expected $error_lines error lines about the sample"
fi

# Leave xev time to report anything the X server sent before the exit.
xdotool sync 2>/dev/null || sleep 0.2
kill "$xev_pid" 2>/dev/null || true
wait "$xev_pid" 2>/dev/null || true
if grep -q MapNotify "$E2E_TMP/xev.txt"; then
    grep -A3 MapNotify "$E2E_TMP/xev.txt" >&2
    fail "a window was shown"
fi
grep -q CreateNotify "$E2E_TMP/xev.txt" || fail "xev saw no window at all: the check would prove nothing"
echo "$case_name: ended in setup with status $PROGRAM_STATUS, no window shown"
