#!/usr/bin/env bash
# A C program on the engine alone (examples/engine_c), compiled and linked
# with nothing but the installed pkg-config module, renders a sound at the
# level it was written at, on both channels; and the installed library
# and headers hold the engine's C names only, none of another library's
# (the sound player's FMOD-named adapter is in neither), so a program can
# link FMOD too.
set -euo pipefail
here=$(dirname "$0")
. "$here/installed.sh"
: "${CC:?}" "${SOUND_FIXTURES:?}"

begin_installed
eval "$("$SOUND_FIXTURES" --describe)"
"$SOUND_FIXTURES" "$WORK"

library=$PREFIX/lib/libduet_audio.a
defined=$(nm -g --defined-only "$library" | awk 'NF == 3 { print $3 }')
grep -qx DuetAudio_System_Create <<<"$defined" || { echo "FAIL: $library defines no DuetAudio_System_Create"; exit 1; }
if grep -E '^_?FMOD_' <<<"$defined"; then
    echo "FAIL: $library defines the FMOD names above"
    exit 1
fi
if grep -rnE '\bFMOD_[A-Za-z0-9]' "$PREFIX/include"; then
    echo "FAIL: the installed headers above name FMOD_ identifiers"
    exit 1
fi

export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
read -r -a flags <<<"$(pkg-config --cflags --libs duet-audio)"
"$CC" -std=c99 -Wall -Wextra -Werror "$DUET_SOURCE_DIR/examples/engine_c/render_sound.c" \
    "${flags[@]}" -o "$WORK/render_sound"

read -r left right <<<"$("$WORK/render_sound" "$WORK/$LEFT_FILE")"
echo "rendered level: $left $right, written: $LEFT_RMS"
python3 "$here/../sound/tools/sound_checks.py" --fixtures "$SOUND_FIXTURES" left="$left" right="$right" <<'CHECKS' || exit 1
near("the rendered level, left, within 1 %", left, LEFT_RMS, 0.01 * LEFT_RMS)
near("the rendered level, right, within 1 %", right, LEFT_RMS, 0.01 * LEFT_RMS)
CHECKS
echo passed
