#!/usr/bin/env bash
# The program started with odd standard streams, and a sample missing so
# that it has an error line to write: it runs as usual all the same (its
# window comes, it takes presses in both halves, Escape ends it with status
# 0). A standard descriptor it found closed is open on /dev/null, so that no
# file it opens later (the X connection among them) takes a stream's place.
# One row of the table per way to start it.
# Usage: odd_streams.sh <case>
. "$(dirname "$0")/../lib/app.sh"

# case              streams                  descriptors then on /dev/null
CASES='
stderr_closed       stderr_closed            2
all_closed          all_closed               0,1,2
'

case_name=${1:?usage: odd_streams.sh <case>}
row=$(awk -v name="$case_name" '$1 == name' <<<"$CASES")
[ -n "$row" ] || fail "no case named $case_name"
read -r _ streams null_fds <<<"$row"

run_program() { exec env LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy ./duet "$@"; }

stderr_closed() { run_program 2>&-; }
all_closed() { run_program <&- >&- 2>&-; }

e2e_begin
program=$(program_copy "$DUET")
cp "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/" # the WAV is missing
(cd "$(dirname "$program")" && "$streams") </dev/null >/dev/null 2>&1 &
PROGRAM_PID=$!
find_window

for fd in ${null_fds//,/ }; do
    target=$(readlink "/proc/$PROGRAM_PID/fd/$fd" || echo closed)
    [ "$target" = /dev/null ] || fail "descriptor $fd is $target, not /dev/null"
done
expect_ordinary_run
echo "$case_name: the program ran and ended with 0"
