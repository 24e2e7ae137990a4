# shellcheck shell=bash
# The bars examples/spectrum draws, judged on screenshots by
# tests/e2e/package/spectrum_bars.py. Source it after sound_rig.sh; set
# BARS_SHOT to a command that writes the picture as a PPM to the file it is
# given, and BARS_BOTTOM to the row the bars stand on (empty: the last).
#   bars_are VERDICT...        the bars now; the verdict's status
#   wait_for_bars VERDICT...   up to 4 s for the verdict to hold, else a failure
. "$(dirname "${BASH_SOURCE[0]}")/rig_state.sh"

bars_are() {
    $BARS_SHOT "$RIG_DIR/shot.ppm" &&
        python3 "$BARS_PY" "$RIG_DIR/shot.ppm" ${BARS_BOTTOM:+--bottom "$BARS_BOTTOM"} "$@"
}

wait_for_bars() {
    local tries=0
    until bars_are "$@" >"$RIG_DIR/bars.txt"; do
        tries=$(( tries + 1 ))
        [ "$tries" -lt 40 ] || { cat "$RIG_DIR/bars.txt"; rig_fail "the bars never showed: $*"; return 0; }
        sleep 0.1
    done
    sed 's/^/- /' "$RIG_DIR/bars.txt"
}
