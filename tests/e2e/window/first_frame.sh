#!/usr/bin/env bash
# The first frame the window shows is already whole: background, the divider
# on column 512 over the full height, both volume lines pixel for pixel.
. "$(dirname "$0")/../lib/app.sh"
e2e_begin
start_with_samples

# Screenshots until the first one with anything drawn; that one must be
# the complete frame (the window is mapped before its first swap).
deadline=$(( $(date +%s) + 10 ))
app_frame 1024 768 0 0
while true; do
    status=0
    frame_is "$WINDOW" "${FRAME[@]}" || status=$?
    [ "$status" -eq 3 ] || break
    [ "$(date +%s)" -le "$deadline" ] || fail "nothing was drawn"
    sleep 0.02
done
[ "$status" -eq 0 ] || { cat "$E2E_TMP/check.txt" >&2; fail "the first frame is not the expected one"; }
echo "first frame as expected"
