#!/usr/bin/env bash
# Each installed header compiles on its own with only the installed include
# folders: no public header leans on a header that stays inside the build,
# or on one included before it. C++17 is enough for them (what a
# consumer's compiler may default to); the engine's headers compile as C too.
set -euo pipefail
here=$(dirname "$0")
. "$here/installed.sh"
: "${CC:?}" "${CXX:?}"

begin_installed
include=$PREFIX/include/duet
flags=(-fsyntax-only -Wall -Wextra -Werror -I"$include/kit" -I"$include/sound" -I"$include/audio")

# A file that includes the header and nothing else, as a user's first line.
compiles_alone() {
    local compiler=$1 language=$2 header=$3
    shift 3
    echo "#include \"$(basename "$header")\"" | "$compiler" "$@" "${flags[@]}" -x "$language" - ||
        { echo "FAIL: $header on its own ($language)"; return 1; }
}
# The compiles run side by side (each is a second or so of one core).
pids=()
for header in "$include"/*/*.h; do
    compiles_alone "$CXX" c++ "$header" -std=c++17 &
    pids+=($!)
done
for header in "$include"/audio/*.h; do
    compiles_alone "$CC" c "$header" -std=c99 -pedantic &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
echo "$(ls "$include"/*/*.h | wc -l) headers checked"
[ "$failed" -eq 0 ] && echo passed
exit "$failed"
