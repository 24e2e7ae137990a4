#!/usr/bin/env bash
# The Windows zip made from this (cross-built) tree, unpacked as a user
# unpacks it: one folder with duet.exe, SDL2.dll beside it, the samples in
# data/ and the readme; duet.exe, run from there under Wine, draws its first
# frame and ends on Escape with status 0, having printed nothing.
set -euo pipefail
here=$(dirname "$0")
: "${CMAKE:?}" "${CPACK:?}" "${DUET_BUILD_DIR:?}"
. "$here/../lib/app.sh"
. "$here/packaged_program.sh"

e2e_begin
zip=$(make_package ZIP)
(cd "$E2E_TMP" && "$CMAKE" -E tar xf "$zip")
folder=$E2E_TMP/$(basename "$zip" .zip)
for file in duet.exe SDL2.dll README.txt data/334021__tovarine__holding-a-glass-bottle.wav \
        data/334027__brindlecot__baby-alligator-calling-for-mom.mp3; do
    [ -f "$folder/$file" ] || fail "the zip has no $(basename "$folder")/$file"
done
expect_frame_then_escape "$folder/duet.exe"
