# shellcheck shell=bash
# The program under test as a file: a copy of it beside what it needs, and
# the command that runs it (${DUET_RUNNER:-} $(duet_runner) "$copy",
# unquoted on purpose). Source it; program.sh and sound_rig.sh do.
#   DUET         the program (build/bin/duet, or build-windows/bin/duet.exe)
#   DUET_BESIDE  files it needs in its own folder, space-separated (the
#                Windows build's SDL2.dll); may be unset
#   DUET_RUNNER  a command a test runs it under, words split at spaces
#                (prlimit, say), before the backend's own runner; unset: none
#   DUET_BACKEND what runs it, and where (rig_backend.sh): desktop when
#                unset, wine, qemu or web (a browser page: DUET is its duet.js)
. "$(dirname "${BASH_SOURCE[0]}")/rig_backend.sh"

# Copies the program $1 and what it needs into the folder $2 (made when
# missing); prints the copy's path. The copy keeps the program's file name.
duet_copy_into() {
    local program=$1 dir=$2 file
    mkdir -p "$dir"
    cp "$program" "$dir/"
    for file in ${DUET_BESIDE:-}; do cp "$file" "$dir/"; done
    echo "$dir/$(basename "$program")"
}
