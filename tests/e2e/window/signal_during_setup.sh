#!/usr/bin/env bash
# A termination signal that comes while setup() is still loading a sample
# ends the program before its first frame: status 0, the window never shown.
# A named pipe stands in for the WAV, so the load waits until the test,
# after sending the signal, writes the sample into it.
. "$(dirname "$0")/../lib/app.sh"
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

program_start "$program"
# Opened here, after the program started so that it does not inherit it;
# for reading and writing, so that neither side's open waits for the other.
# The program's read of the sample then waits for data.
exec 3<>"$data/$wav"
loading=""
for _ in $(seq 1 500); do
    if ls -l "/proc/$PROGRAM_PID/fd" 2>/dev/null | grep -qF "$data/$wav"; then loading=yes; break; fi
    is_running "$PROGRAM_PID" || break
    sleep 0.02
done
[ -n "$loading" ] || fail "the program never opened the sample"

kill -TERM "$PROGRAM_PID"
cat "$DUET_DATA/$wav" >&3
exec 3>&-
wait_for_exit_within "$PROGRAM_PID" 5
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"

# Leave xev time to report anything the X server sent before the exit.
xdotool sync 2>/dev/null || sleep 0.2
kill "$xev_pid" 2>/dev/null || true
wait "$xev_pid" 2>/dev/null || true
if grep -q MapNotify "$E2E_TMP/xev.txt"; then
    grep -A3 MapNotify "$E2E_TMP/xev.txt" >&2
    fail "a window was shown"
fi
grep -q CreateNotify "$E2E_TMP/xev.txt" || fail "xev saw no window at all: the check would prove nothing"
echo "ended in setup with status 0, no window shown"
