#!/usr/bin/env bash
# With an empty data folder the page's console gets the desktop's error
# line once per sample, and nothing else of the program's; the program
# runs on: presses still change the text, Escape ends it.
. "$(dirname "$0")/page.sh"
page_begin empty
page_start
page_runs_on
[ "$(wc -l <"$E2E_TMP/lines.txt")" -eq 2 ] || { cat "$E2E_TMP/console.txt" >&2; fail "expected exactly two console lines"; }
for name in 334021__tovarine__holding-a-glass-bottle 334027__brindlecot__baby-alligator-calling-for-mom; do
    line='^error \[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?'"$name"'\.(wav|mp3)"$'
    [ "$(grep -cE "$line" "$E2E_TMP/lines.txt")" -eq 1 ] || { cat "$E2E_TMP/lines.txt" >&2; fail "no error line for $name"; }
done
echo "two error lines on the console, and the program ran"
