#!/usr/bin/env bash
# A sample the program cannot load: it says so in exactly one error line
# that names the file, and runs on as usual: it draws, takes presses in
# both halves, and ends with status 0 on Escape. One row of the table per
# kind of bad file, put in place of one sample while the other stays good.
# Usage: bad_samples.sh <case>
. "$(dirname "$0")/../lib/app.sh"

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
        # nobody must reach the program, its folder and the good sample, and
        # have a cache folder it may write (its home may exist and not be
        # its own to write: Mesa would say so on stderr).
        chmod 755 "$E2E_TMP" "$E2E_TMP/app" "$E2E_TMP/app/data"
        chown nobody "$E2E_TMP/cache"
        return 0
    fi
    echo "SKIP: running as root, where chmod 000 does not stop reading, and there is no other user to run as"
    exit 77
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
as_user=()
[ -n "$RUN_AS" ] && as_user=(setpriv --reuid="$RUN_AS" --regid="$(id -g "$RUN_AS")" --clear-groups)
program_start "$program" "${as_user[@]}"
find_window
expect_ordinary_run

stderr="$E2E_TMP/stderr-lines.txt"
program_stderr >"$stderr"
line='^\[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?data/'"${bad_name//./\\.}"'"$'
if [ "$(wc -l <"$stderr")" -ne 1 ] || ! grep -qE "$line" "$stderr"; then
    cat "$stderr" >&2
    fail "expected exactly the one error line for $bad_name"
fi
echo "$case_name${RUN_AS:+ (run as $RUN_AS)}: $(cat "$stderr"); the program ran and ended with 0"
