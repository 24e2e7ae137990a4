#!/usr/bin/env bash
# On a machine without the development files of a library the layers link
# (here none of them: pkg-config sees an empty folder), find_package(Duet)
# fails at configure time and names the pkg-config module to install,
# instead of a link error later.
set -euo pipefail
here=$(dirname "$0")
. "$here/installed.sh"
: "${DUET_SOURCE_DIR:?}"

begin_installed
mkdir "$WORK/no-modules"
status=0
PKG_CONFIG_LIBDIR=$WORK/no-modules PKG_CONFIG_PATH='' "$CMAKE" -S "$DUET_SOURCE_DIR/examples/play_sound" \
    -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$PREFIX" >"$WORK/configure.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    cat "$WORK/configure.log"
    echo "FAIL: the example configured without the libraries' pkg-config modules"
    exit 1
fi
grep -q "Duet needs the pkg-config module sndfile (its development package)" "$WORK/configure.log" || {
    cat "$WORK/configure.log"
    echo "FAIL: the configure error does not name the missing module"
    exit 1
}
echo "configure failed as it should: $(grep -m1 -o 'Duet needs the pkg-config module [^)]*)' "$WORK/configure.log")"
