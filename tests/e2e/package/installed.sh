# shellcheck shell=bash
# The Development component of this build installed into a scratch prefix,
# as a user's `cmake --install build --prefix P` makes it. Source it.
: "${CMAKE:?}" "${DUET_BUILD_DIR:?}"

# Installs into $1 (made if missing); prints the installer's output on failure.
install_duet() {
    local prefix=$1 log
    log=$("$CMAKE" --install "$DUET_BUILD_DIR" --prefix "$prefix" --component Development 2>&1) || {
        echo "$log" >&2
        echo "FAIL: cmake --install did not complete" >&2
        return 1
    }
}

# A scratch folder (WORK, removed on exit) with the installation in
# $WORK/prefix (PREFIX), for a test that needs nothing else around it.
begin_installed() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/duet-installed.XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    PREFIX=$WORK/prefix
    install_duet "$PREFIX"
}

# For a rig's test: configures examples/$1 against the installation in
# $RIG_DIR/prefix into $2 and builds it; further arguments go to the
# configuration. On failure the logs are printed and the test ends.
build_example() {
    local example=$1 build=$2
    shift 2
    if ! "$CMAKE" -S "$DUET_SOURCE_DIR/examples/$example" -B "$build" -G Ninja \
            -DCMAKE_PREFIX_PATH="$RIG_DIR/prefix" "$@" >"$RIG_DIR/configure.log" 2>&1 ||
       ! "$CMAKE" --build "$build" >"$RIG_DIR/build.log" 2>&1; then
        cat "$RIG_DIR/configure.log" "$RIG_DIR/build.log" 2>/dev/null
        rig_fail "examples/$example did not configure and build against the installed package"
        rig_finish
    fi
}
