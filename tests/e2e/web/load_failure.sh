#!/usr/bin/env bash
# A file of the page that does not come whole: within 5 s the page says
# what failed and what to try, on the page itself, never a black page, and
# the console holds nothing uncaught. Without its program (duet.js,
# duet.wasm) or the loader of its samples (duet-data.js) Duet cannot run:
# the message covers the page. Without its samples' package (duet.data) it
# runs on, as the desktop does without a file: the message along the
# page's foot, and the program's own error line for each sample the
# package could not give whole (its size checked, and each file's SHA-256),
# no more; presses are taken and Escape ends it. An example's page (its
# NAME.js and NAME.wasm, Duet's samples' package) does the same.
# Usage: load_failure.sh FILE missing|cut|garbled|not_wasm [PAGE X Y COLOUR]
#   missing   not on the server (404)
#   cut       its first half only
#   garbled   its size, some bytes in the first file's middle changed
#   not_wasm  an HTML page in its place
#   PAGE      the page opened (default index.html), whose first frame
#             shows COLOUR ("r,g,b") at (X, Y) (default Duet's grey at 300 400)
. "$(dirname "$0")/page.sh"
usage="usage: load_failure.sh FILE missing|cut|garbled|not_wasm [PAGE X Y COLOUR]"
file=${1:?$usage}
how=${2:?$usage}
page=${3:-index.html}
frame=("${@:4}")

page_begin
web_package_data "$E2E_TMP/app"
target=$E2E_TMP/app/$file
# The samples the damage leaves without their bytes, as the package's
# manifest (duet-data.js) places them.
samples_hit() {
    python3 - "$E2E_TMP/app/duet-data.js" "$1" "$2" <<'PY'
import json, sys
manifest = json.loads(open(sys.argv[1]).read().split('var duetDataPackage = ', 1)[1].split(';\n', 1)[0])
start, end = int(sys.argv[2]), int(sys.argv[3])
for f in manifest['files']:
    if f['start'] < end and f['end'] > start:
        print(f['path'].rsplit('/', 1)[1])
PY
}
size=$(stat -c %s "$target")
case "$how" in
    missing) rm "$target"; hit=(0 "$size") ;;
    cut) truncate -s $(( size / 2 )) "$target"; hit=($(( size / 2 )) "$size") ;;
    garbled)
        printf 'garbled bytes' | dd of="$target" bs=1 seek=1000 conv=notrunc status=none
        hit=(1000 1013) ;;
    not_wasm) echo '<!doctype html><title>Not found</title><p>Not found.</p>' >"$target" ;;
    *) fail "unknown case $how" ;;
esac
fatal=True
[ "$file" != duet.data ] || fatal=False
# The page's own line, and what the browser says of a file that did not
# come: all the console may hold besides the program's lines.
WEB_CONSOLE_ALLOW='^error Duet: |^error Failed to load resource: '
web_page_load "$E2E_TMP/app" "$page" || fail "the page did not open"

trouble=None
for _ in $(seq 50); do
    trouble=$(page_state 's["trouble"]')
    [ "$trouble" = None ] || break
    sleep 0.1
done
echo "- the page says: $trouble"
[ "$trouble" != None ] || fail "the page says nothing of $file within 5 s"
[ "$(page_state 's["trouble"]["fatal"]')" = "$fatal" ] || fail "the message is not as fatal as expected ($fatal)"
text=$(page_state 's["trouble"]["text"]')
[[ "$text" == *"$file"* ]] || fail "the message does not name $file"
[[ "$text" == *"Reload the page"* ]] || fail "the message does not say what to try"

if [ "$fatal" = True ]; then
    echo "$file $how: the page says so, over the page"
    exit 0
fi
web_page_wait_frame "${frame[@]}" || fail "the program does not run without its samples"
web_do press 256 384
web_do press 768 100
web_do key Escape
web_do ended 2 || fail "the program did not end after Escape"
web_console "$E2E_TMP/console.txt"
mapfile -t expected < <(samples_hit "${hit[@]}")
grep -E '^error \[ error \] ' "$E2E_TMP/console.txt" >"$E2E_TMP/lines.txt" || true
echo "- the program's error lines: $(wc -l <"$E2E_TMP/lines.txt"), expected ${#expected[@]} (${expected[*]})"
[ "$(wc -l <"$E2E_TMP/lines.txt")" -eq "${#expected[@]}" ] || { cat "$E2E_TMP/console.txt" >&2; fail "not one error line per sample hit"; }
for name in "${expected[@]}"; do
    line='^error \[ error \] ofFmodSoundPlayer: loadSound\(\): could not load "([^"]*/)?data/'"${name//./\\.}"'"$'
    grep -qE "$line" "$E2E_TMP/lines.txt" || { cat "$E2E_TMP/lines.txt" >&2; fail "no error line for $name"; }
done
echo "$file $how: the page says so along its foot, one error line per sample hit, the program ran and ended"
