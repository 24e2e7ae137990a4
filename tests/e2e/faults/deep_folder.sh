#!/usr/bin/env bash
# A copy of the program in a folder 1200 bytes deep, started from the root
# folder, so that the names of its samples, taken relative to the working
# folder, are longer than 1024 bytes (the most libsndfile takes): both load,
# nothing is printed, and the run is an ordinary one.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
deep=""
for level in a b c d e; do deep="$deep/$(printf "$level%.0s" $(seq 240))"; done
program=$(program_copy "$DUET" "${deep#/}")
cp "$DUET_DATA"/*.wav "$DUET_DATA"/*.mp3 "$(dirname "$program")/data/"
[ "${#program}" -ge 1200 ] || fail "the copy is only ${#program} bytes deep"
program_start "$program" env -C /
find_window
expect_ordinary_run
if [ -s "$E2E_TMP/stderr.txt" ]; then
    cat "$E2E_TMP/stderr.txt" >&2
    fail "the program printed on stderr"
fi
echo "started from / at ${#program} bytes deep: both samples loaded, an ordinary run"
