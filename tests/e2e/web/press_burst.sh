#!/usr/bin/env bash
# 200 presses in the right half as fast as the driver gives them, each
# starting one more voice of the multi-play sample (32 at most, the oldest
# taken for the next): the page keeps up (the last press's volume shows),
# its worklet goes on rendering, the console holds no error, and Escape
# still ends the program and closes its audio.
. "$(dirname "$0")/page.sh"
page_begin
page_start
RANDOM=7
started=$(date +%s%N)
for _ in $(seq 199); do
    web_do press $(( 512 + RANDOM % 512 )) $(( RANDOM % 768 )) || fail "a press was not taken"
done
web_do press 768 384
echo "200 presses took $(( ($(date +%s%N) - started) / 1000000 )) ms"
app_frame 1024 768 0 0.5
wait_for_page_frame "${FRAME[@]}" || fail "the last press of the burst does not show"
[ "$(page_state 's["audio"]["mode"]')" = worklet ] || fail "the page does not render in its audio worklet"
blocks_before=$(page_state 's["audio"]["blocks"]')
sleep 0.5
blocks_after=$(page_state 's["audio"]["blocks"]')
echo "- the worklet's blocks: $blocks_before, then $blocks_after half a second later"
[ "$blocks_after" -gt "$blocks_before" ] || fail "the worklet stopped rendering after the burst"
web_do key Escape
web_do ended 2 || fail "the program did not end after Escape"
[ "${WEB_ANSWER#ok }" = 0 ] || fail "exit status ${WEB_ANSWER#ok }"
sleep 0.5
[ "$(page_state 's["audio"]["state"]')" = closed ] || fail "the audio context was not closed"
web_console "$E2E_TMP/console.txt"
if grep -qE '^(error|pageerror) ' "$E2E_TMP/console.txt"; then
    cat "$E2E_TMP/console.txt" >&2
    fail "the page wrote errors"
fi
echo "200 presses, the last one shown, the worklet rendering; Escape ended the program and closed its audio"
