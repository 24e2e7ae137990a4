#!/usr/bin/env bash
# With an empty data folder the program says so once per sample, runs, and
# presses still change the text.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
program=$(program_copy "$DUET")
program_start "$program"
find_window
expect_ordinary_run

stderr="$E2E_TMP/stderr-lines.txt"
program_stderr >"$stderr"
[ "$(wc -l <"$stderr")" -eq 2 ] || { cat "$stderr" >&2; fail "expected exactly two lines on stderr"; }
for name in 334021__tovarine__holding-a-glass-bottle 334027__brindlecot__baby-alligator-calling-for-mom; do
    line='^\[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?'"$name"'\.(wav|mp3)"$'
    [ "$(grep -cE "$line" "$stderr")" -eq 1 ] || { cat "$stderr" >&2; fail "no error line for $name"; }
done
echo "two error lines, and the program ran"
