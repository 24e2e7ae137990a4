#!/usr/bin/env bash
# A sample the page cannot load (the desktop's bad files, in its data
# package in place of one sample while the other stays good): its console
# gets exactly the desktop's one error line naming the file, and the page
# runs on: presses in both halves change the text, Escape ends it.
# Usage: bad_samples.sh <case>
. "$(dirname "$0")/page.sh"
. "$(dirname "$0")/../lib/bad_sample_files.sh"

bad_sample_case "${1:?usage: bad_samples.sh <case>}"
page_begin samples
"$BAD_MAKER" "$E2E_TMP/app/data/$BAD_NAME"
page_start
page_runs_on
line='^error \[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?data/'"${BAD_NAME//./\\.}"'"$'
if [ "$(wc -l <"$E2E_TMP/lines.txt")" -ne 1 ] || ! grep -qE "$line" "$E2E_TMP/lines.txt"; then
    cat "$E2E_TMP/console.txt" >&2
    fail "expected exactly the one error line for $BAD_NAME"
fi
echo "$1: $(cat "$E2E_TMP/lines.txt"); the page ran and ended"
