# shellcheck shell=bash
# shellcheck disable=SC2034 # globals: the table of bad files, read by the scripts that source this
# Sample files the program cannot load, one kind a row, each put in place
# of one sample while the other stays good: the desktop's fault tests
# (tests/e2e/faults/bad_samples.sh) and the page's (tests/e2e/web). Source
# it after app.sh (DUET_DATA: the good samples).
#   bad_sample_case NAME   sets BAD_NAME (the sample's file name) and
#                          BAD_MAKER (a command that makes the bad file at
#                          the path it is given); fails on an unknown NAME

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

bad_sample_case() {
    local row which
    row=$(awk -v name="$1" '$1 == name' <<<"$CASES")
    [ -n "$row" ] || fail "no case named $1"
    read -r _ which BAD_MAKER <<<"$row"
    BAD_NAME=${!which}
}
