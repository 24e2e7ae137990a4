#!/usr/bin/env bash
# The program started with odd standard streams, and a sample missing so
# that it has an error line to write: it runs as usual all the same (its
# window comes, it takes presses in both halves, Escape ends it with status
# 0). A standard descriptor it found closed is open on /dev/null, so that no
# file it opens later (the X connection among them) takes a stream's place;
# a line it cannot write is dropped, and one that stderr cannot take at once
# (a pipe whose reader never reads, full) too: nothing waits for it. One row
# of the table per way to start it.
# Usage: odd_streams.sh <case>
. "$(dirname "$0")/../lib/app.sh"

# case              streams                  descriptors then on /dev/null
CASES='
stderr_closed       stderr_closed            2
all_closed          all_closed               0,1,2
stderr_no_reader    stderr_pipe_no_reader    none
stderr_full         stderr_pipe_full         none
'

case_name=${1:?usage: odd_streams.sh <case>}
row=$(awk -v name="$case_name" '$1 == name' <<<"$CASES")
[ -n "$row" ] || fail "no case named $case_name"
read -r _ streams null_fds <<<"$row"

run_program() { exec env "${PROGRAM_ENV[@]}" SDL_AUDIODRIVER=dummy ./duet; }

stderr_closed() { run_program 2>&-; }
all_closed() { run_program <&- >&- 2>&-; }
# As `duet 2>&1 | true`: the test holds the named pipe's reading end while
# the program opens the pipe for its stderr, and lets go of it as soon as
# the program has it, long before the program's first line.
stderr_pipe_no_reader() { run_program 2>"$E2E_TMP/stderr.pipe"; }
# As `duet 2>&1 | sleep` (a reader that never reads), the pipe full before
# the program's first line.
stderr_pipe_full() { run_program 2>"$E2E_TMP/stderr.pipe"; }

# Holds the named pipe open in a reader that never reads, and fills it up
# to the last byte it takes.
fill_pipe() {
    local pipe=$1
    # shellcheck disable=SC2217 # the reader only holds the pipe open
    sleep 600 <"$pipe" &
    READER_PID=$!
    exec 6>"$pipe"
    dd if=/dev/zero of="$pipe" bs=4096 count=1024 oflag=nonblock status=none 2>/dev/null || true
    dd if=/dev/zero of="$pipe" bs=1 count=4096 oflag=nonblock status=none 2>/dev/null || true
    if dd if=/dev/zero of="$pipe" bs=1 count=1 oflag=nonblock status=none 2>/dev/null; then
        fail "the pipe still takes a byte"
    fi
    exec 6>&-
}

e2e_begin
program=$(program_copy "$DUET")
cp "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/" # the WAV is missing
READER_PID=""
if [ "$streams" = stderr_pipe_no_reader ]; then
    mkfifo "$E2E_TMP/stderr.pipe"
    exec 5<>"$E2E_TMP/stderr.pipe"
elif [ "$streams" = stderr_pipe_full ]; then
    mkfifo "$E2E_TMP/stderr.pipe"
    fill_pipe "$E2E_TMP/stderr.pipe"
    trap 'kill "$READER_PID" 2>/dev/null || true; e2e_end' EXIT
fi
(cd "$(dirname "$program")" && "$streams") </dev/null >/dev/null 2>&1 5<&- &
PROGRAM_PID=$!
if [ "$streams" = stderr_pipe_no_reader ]; then
    for _ in $(seq 1 250); do
        [ "$(readlink "/proc/$PROGRAM_PID/fd/2" 2>/dev/null)" = "$(readlink /proc/$$/fd/5)" ] && break
        sleep 0.01
    done
    exec 5<&-
fi
find_window

for fd in ${null_fds//,/ }; do
    [ "$fd" = none ] && break
    target=$(readlink "/proc/$PROGRAM_PID/fd/$fd" || echo closed)
    [ "$target" = /dev/null ] || fail "descriptor $fd is $target, not /dev/null"
done
expect_ordinary_run
echo "$case_name: the program ran and ended with 0"
