#!/usr/bin/env bash
# Escape as the very first input, before any press could start the sound:
# the program ends as ever (status 0, the page says so, its audio context
# closed), and the console holds nothing the program did not mean to
# print (no resume left failing on a context closed under it).
. "$(dirname "$0")/page.sh"
page_begin
page_start
web_do key Escape
web_do ended 2 || fail "the program did not end after Escape"
[ "${WEB_ANSWER#ok }" = 0 ] || fail "exit status ${WEB_ANSWER#ok }"
sleep 0.5
[ "$(page_state 's["endedText"]')" = "Duet has ended." ] || fail "the page does not show that the program ended"
[ "$(page_state 's["audio"]["state"]')" = closed ] || fail "the audio context was not closed"
web_console_check || fail "the console holds more than the program's lines"
echo "Escape first: the program ended, its audio closed, nothing unexpected on the console"
