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
