#!/usr/bin/env bash
# Presses in both halves change their text as on the desktop, and Escape
# runs the exit sequence: the page says the program ended (status 0) and
# the audio context is closed.
. "$(dirname "$0")/page.sh"
page_begin
page_start
web_do press 256 384
web_do press 768 100
app_frame 1024 768 0.5 0.869792
wait_for_page_frame "${FRAME[@]}" || fail "presses did not change the text"
[ "$(page_state 's["audio"]["state"]')" = running ] || fail "the audio context does not run after the presses"
web_do key Escape
web_do ended 2 || fail "the program did not end after Escape"
[ "${WEB_ANSWER#ok }" = 0 ] || fail "exit status ${WEB_ANSWER#ok }"
sleep 0.3
[ "$(page_state 's["endedText"]')" = "Duet has ended." ] || fail "the page does not show that the program ended"
[ "$(page_state 's["audio"]["state"]')" = closed ] || fail "the audio context was not closed"
echo "presses changed both texts; Escape ended the program and closed its audio"
