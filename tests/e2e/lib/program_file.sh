# shellcheck shell=bash
# The program under test as a file: a copy of it beside what it needs, and
# the command that runs it (${DUET_RUNNER:-} "$copy", unquoted on purpose).
# Source it; program.sh and sound_rig.sh do.
#   DUET         the program (build/bin/duet, or build-windows/bin/duet.exe)
#   DUET_BESIDE  files it needs in its own folder, space-separated (the
#                Windows build's SDL2.dll); may be unset
#   DUET_RUNNER  the command that runs it, words split at spaces (Wine for
#                the Windows build, scripts/windows/wine.sh); unset: itself
#   DUET_SYSTEM  the system it is built for: linux (when unset), windows or
#                web (a browser page: DUET is its duet.js)

duet_system() { echo "${DUET_SYSTEM:-linux}"; }

# Copies the program $1 and what it needs into the folder $2 (made when
# missing); prints the copy's path. The copy keeps the program's file name.
duet_copy_into() {
    local program=$1 dir=$2 file
    mkdir -p "$dir"
    cp "$program" "$dir/"
    for file in ${DUET_BESIDE:-}; do cp "$file" "$dir/"; done
    echo "$dir/$(basename "$program")"
}
