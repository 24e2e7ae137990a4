#!/usr/bin/env bash
# Touches in a page reach the kit's touch handlers, every finger with its
# id (0 for the first down, 1 for the next), each event as it comes; the
# first finger is the mouse as well (press, drag, release), the second is
# not; no emulated mouse event follows a touch (one touch, one press). A
# mouse press is a press, and a resize of the page is heard through
# windowResized at the new size. The page of the kit's input app
# (input_app.cpp) says each on the console.
. "$(dirname "$0")/page.sh"
page_begin empty
web_page_start "$E2E_TMP/app" input_app.html 300 400 200,200,200 || fail "the page did not show its first frame"
web_do touch start 100 120 300 340
web_do touch move 110 130 310 350
web_do touch end
web_do press 50 60
web_do resize 800 600
sleep 0.5
web_console "$E2E_TMP/console.txt"
sed -n 's/^log //p' "$E2E_TMP/console.txt" >"$E2E_TMP/heard.txt"
cat >"$E2E_TMP/expected.txt" <<'LINES'
touchDown 100 120 0
mousePressed 100 120 0
touchDown 300 340 1
touchMoved 110 130 0
mouseDragged 110 130 0
touchMoved 310 350 1
touchUp 110 130 0
mouseReleased 110 130 0
touchUp 310 350 1
mousePressed 50 60 0
mouseReleased 50 60 0
windowResized 800 600
LINES
diff "$E2E_TMP/expected.txt" "$E2E_TMP/heard.txt" >&2 || fail "the app heard other input than expected (above: - expected, + heard)"
echo "two fingers with ids 0 and 1, the first as the mouse; a mouse press; the resize"
