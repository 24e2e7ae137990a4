#!/usr/bin/env bash
# A termination signal that the program was started with set to be ignored
# stays ignored (nohup ignores SIGHUP; a shell without job control starts a
# background command with SIGINT and SIGQUIT ignored): sent, it leaves the
# program running and drawing. Any other of the five still ends it in order,
# status 0, within a second. One row of the table per case:
# Usage: ignored_signals.sh <case>
. "$(dirname "$0")/../lib/app.sh"

# case        ignored by the starter   sent, ignored   then ends it
CASES='
nohup         HUP                      HUP             INT
background    INT,QUIT                 INT,QUIT        HUP
'

case_name=${1:?usage: ignored_signals.sh <case>}
row=$(awk -v name="$case_name" '$1 == name' <<<"$CASES")
[ -n "$row" ] || fail "no case named $case_name"
read -r _ ignored sent ending <<<"$row"

e2e_begin
program=$(program_copy "$DUET")
cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
# The starter ignores the signals and executes the program, which inherits that.
program_start "$program" bash -c "trap '' ${ignored//,/ }; exec \"\$@\"" starter
find_window
app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"

names="SIG${sent//,/ and SIG}"
for signal in ${sent//,/ }; do kill -s "$signal" "$PROGRAM_PID"; done
sleep 0.3
is_running "$PROGRAM_PID" || fail "$names, ignored when it started, ended the program"
press_at 256 384
app_frame 1024 768 0.5 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no longer draws what a press changes after $names"

kill -s "$ending" "$PROGRAM_PID"
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS after SIG$ending"
echo "$case_name: $names ignored, SIG$ending ended it with status 0"
