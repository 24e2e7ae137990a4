#!/usr/bin/env bash
# A sample the program cannot load: it says so in exactly one error line
# that names the file, and runs on as usual: it draws, takes presses in
# both halves, and ends with status 0 on Escape. One row of the table per
# kind of bad file, put in place of one sample while the other stays good.
# Usage: bad_samples.sh <case>
. "$(dirname "$0")/../lib/app.sh"
. "$(dirname "$0")/../lib/bad_sample_files.sh"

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
bad_sample_case "$case_name"
bad_name=$BAD_NAME

e2e_begin
program=$(program_copy "$DUET")
data="$(dirname "$program")/data"
cp "$DUET_DATA/$WAV" "$DUET_DATA/$MP3" "$data/"
"$BAD_MAKER" "$data/$bad_name"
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
