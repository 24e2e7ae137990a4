#!/usr/bin/env bash
# SIGTERM while setup() is still loading a long sample (an hour of 16-bit
# stereo WAV in the left sample's place, which takes seconds to decode
# whole here) ends the program as it would at any other moment: within
# 1.2 s of the signal, with status 0, and without an error line (the load
# cut short is no fault of the file). The file is sparse: it takes no disk,
# and reads as silence.
. "$(dirname "$0")/../lib/app.sh"
. "$(dirname "$0")/../lib/bad_sample_files.sh" # WAV, MP3: the samples' names

# A WAV header for $2 frames of 16-bit stereo at 48 kHz, then the frames
# left as a hole in the file.
make_long_wav() {
    local path=$1 frames=$2
    local data=$(( frames * 4 ))
    le32() { printf "\\x$(printf %02x $(( $1 & 255 )))\\x$(printf %02x $(( ($1 >> 8) & 255 )))\\x$(printf %02x $(( ($1 >> 16) & 255 )))\\x$(printf %02x $(( ($1 >> 24) & 255 )))"; }
    {
        printf 'RIFF'; le32 $(( data + 36 )); printf 'WAVEfmt '
        le32 16; printf '\x01\x00\x02\x00'; le32 48000; le32 192000; printf '\x04\x00\x10\x00'
        printf 'data'; le32 "$data"
    } >"$path"
    truncate -s $(( data + 44 )) "$path"
}

e2e_begin
program=$(program_copy "$DUET")
data="$(dirname "$program")/data"
cp "$DUET_DATA/$MP3" "$data/"
make_long_wav "$data/$WAV" $(( 3600 * 48000 ))
# The load is under way while the program holds the file open.
loading() {
    local fd
    for fd in /proc/"$PROGRAM_PID"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$data/$WAV" ] && return 0
    done
    return 1
}
program_start "$program"
for _ in $(seq 1 500); do loading && break; is_running "$PROGRAM_PID" || break; sleep 0.01; done
loading || fail "the program never opened the long sample"
sleep 0.5
loading || fail "the long sample loaded within 0.5 s: it proves nothing here"
kill -TERM "$PROGRAM_PID"
signalled=$(now_us)
while is_running "$PROGRAM_PID"; do
    [ $(( $(now_us) - signalled )) -le 1200000 ] || fail "still running 1.2 s after SIGTERM"
    sleep 0.02
done
took=$(( ($(now_us) - signalled) / 1000 ))
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=""
[ "$status" -eq 0 ] || fail "exit status $status"
if [ -s "$E2E_TMP/stderr.txt" ]; then
    cat "$E2E_TMP/stderr.txt" >&2
    fail "the program printed on stderr"
fi
echo "SIGTERM 0.5 s into the load of an hour's sample: ended $took ms later, status 0, nothing printed"
