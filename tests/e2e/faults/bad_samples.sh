#!/usr/bin/env bash
# A sample the program cannot load: it says so in exactly one error line
# that names the file, and runs on as usual: it draws, takes presses in
# both halves, and ends with status 0 on Escape. One row of the table per
# kind of bad file, put in place of one sample while the other stays good.
# Usage: bad_samples.sh <case>
. "$(dirname "$0")/../window/common.sh"

WAV=334021__tovarine__holding-a-glass-bottle.wav
MP3=334027__brindlecot__baby-alligator-calling-for-mom.mp3

# case              sample   made by
CASES='
zero_length         WAV      make_zero_length
truncated_header    WAV      make_truncated_header
huge_data_size      WAV      make_huge_data_size
garbage_mp3         MP3      make_garbage
folder              WAV      make_folder
unreadable          MP3      make_unreadable
'

make_zero_length() { : >"$1"; }
# Cut inside the format chunk: RIFF and WAVE are there, the rest is not.
make_truncated_header() { head -c 24 "$DUET_DATA/$WAV" >"$1"; }
# A whole 16-bit mono header that promises 4 GiB of audio, and no audio.
make_huge_data_size() {
    printf 'RIFF\xf8\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\xf0\xff\xff\xff' >"$1"
}
# Text holds no byte 0xFF, so no MP3 frame sync can be found in it.
make_garbage() { printf 'this is not an MP3 file\n%.0s' $(seq 400) >"$1"; }
make_folder() { rm -f "$1"; mkdir "$1"; }
make_unreadable() { chmod 000 "$1"; }

# As root, chmod 000 does not stop reading: the program must then run as a
# user that the mode does stop. Sets RUN_AS (empty: the current user).
choose_user_for_unreadable() {
    RUN_AS=""
    [ "$(id -u)" -eq 0 ] || return 0
    if id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
        RUN_AS=nobody
        # nobody must reach the program, its folder and the good sample.
        chmod 755 "$E2E_TMP" "$E2E_TMP/app" "$E2E_TMP/app/data"
        return 0
    fi
    echo "SKIP: running as root, where chmod 000 does not stop reading, and there is no other user to run as"
    exit 77
}

start_program() {
    local program=$1 user=$2
    local as_user=()
    [ -n "$user" ] && as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    (cd "$(dirname "$program")" &&
        exec "${as_user[@]}" env LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy "$program" \
            2>"$E2E_TMP/stderr.txt" >"$E2E_TMP/stdout.txt") &
    PROGRAM_PID=$!
}

case_name=${1:?usage: bad_samples.sh <case>}
row=$(awk -v name="$case_name" '$1 == name' <<<"$CASES")
[ -n "$row" ] || fail "no case named $case_name"
read -r _ which maker <<<"$row"
bad_name=${!which}

e2e_begin
program=$(program_copy "$DUET")
data="$(dirname "$program")/data"
cp "$DUET_DATA/$WAV" "$DUET_DATA/$MP3" "$data/"
"$maker" "$data/$bad_name"
RUN_AS=""
[ "$case_name" = unreadable ] && choose_user_for_unreadable
start_program "$program" "$RUN_AS"
WINDOW=$(x_window_of "$PROGRAM_PID" 20) || { cat "$E2E_TMP/stderr.txt" >&2; fail "no window appeared"; }

app_frame 1024 768 0 0
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "no first frame"
press_at 256 384
press_at 768 100
app_frame 1024 768 0.5 0.869792
wait_for_frame "$WINDOW" "${FRAME[@]}" || fail "presses did not change the text"

xdotool key Escape
wait_for_exit_within "$PROGRAM_PID" 1
[ "$PROGRAM_STATUS" -eq 0 ] || fail "exit status $PROGRAM_STATUS"

stderr="$E2E_TMP/stderr.txt"
line='^\[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?data/'"${bad_name//./\\.}"'"$'
if [ "$(wc -l <"$stderr")" -ne 1 ] || ! grep -qE "$line" "$stderr"; then
    cat "$stderr" >&2
    fail "expected exactly the one error line for $bad_name"
fi
echo "$case_name${RUN_AS:+ (run as $RUN_AS)}: $(cat "$stderr"); the program ran and ended with 0"
