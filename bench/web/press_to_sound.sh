#!/usr/bin/env bash
# Press-to-sound in the browser as a person presses: Duet's page and a bare
# page that plays the same sample from an AudioBufferSourceNode on each
# press (bare_page.html), side by side in two windows of one headed
# browser on a private Xvfb (chromium, then firefox-esr, started as the
# page tests start them), pressed in turn through the X server (XTest,
# bench_click_duet, each press stamped on CLOCK_MONOTONIC), their sound in
# one recording of a private PulseAudio null sink, stamped as it is read
# (bench_pulse_capture). Each round is a fresh browser of each kind; the
# two pages swap sides from round to round.
#
# The sample is the end-to-end fixtures' right one, a sweep that sounds
# from its first frame, written as a WAV (under the MP3's name, which Duet
# loads; both decoders read the file's own format), so both pages play the
# very same frames. A press's latency runs from its stamp to the first
# sample past 0.01 in the recording (bench_latency_analyse; the browser's output is not
# exactly silent between sounds). The first
# press of each page, which also starts its audio context, is not counted.
#
# Usage: bench/web/press_to_sound.sh [--rounds N] [--presses N] [--latency S] [--duet DIR]
#                                    [--approach MS] [--realtime-worklet] [--browsers LIST]
#                                    [--worklet-peer]
#   (defaults 3 rounds of 20 presses a page in each browser; --browsers:
#   "chromium firefox" by default, or one of them; --approach: the pointer comes
#   onto each press in motion over its last MS milliseconds, as a hand's
#   does, default 30, 0 for a pointer that rests there; --realtime-worklet:
#   chromium's audio worklet thread at real-time priority, as the page
#   tests run it, not as Debian's chromium comes; --latency: the output buffer
#   Duet's page asks for, Module.duetAudioLatency, in seconds; --duet: a
#   folder holding another build's index.html, duet.js, duet.wasm and the
#   worklet's two files, to measure it instead of build-web's;
#   --worklet-peer: the bare page played through an audio worklet in
#   Duet's place, bare_page.html?worklet, what that path costs by itself). Needs
#   build-web (scripts/web.sh test builds it and the driver) and the Linux
#   tree's bench and fixture tools in build/ (DUET_WEB_TREE and
#   DUET_HOST_TREE move them).
# Prints "web.press_to_sound.<browser>.<page>.ms median|p25|p75|min|max V"
# lines over all rounds, each browser's ratio of the medians, what each
# page's audio context says of its latency (baseLatency, outputLatency), and
# every press's latency.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=3 presses=20 latency= duet_dir= approach=30 browsers="chromium firefox" worklet_peer=0
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift ;;
        --presses) presses=$2; shift ;;
        --latency) latency=$2; shift ;;
        --duet) duet_dir=$(cd "$2" && pwd); shift ;;
        --approach) approach=$2; shift ;;
        --realtime-worklet) export BENCH_WORKLET_REALTIME=1 ;;
        --browsers) browsers=$2; shift ;;
        --worklet-peer) worklet_peer=1 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
tree=$(cd "${DUET_WEB_TREE:-$root/build-web}" && pwd)
BIN=$(cd "${DUET_HOST_TREE:-$root/build}/bin" && pwd)
duet_dir=${duet_dir:-$tree/bin}
export NODE_PATH=$tree/page-driver/node_modules

RUN=$(mktemp -d "${TMPDIR:-/tmp}/duet-web-bench.XXXXXX")
. "$root/bench/lib/servers.sh"
servers=()
browser_in=""
stop_all() {
    [ -n "$browser_in" ] && { exec {browser_in}>&- || true; }
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    bench_stop_servers
    [ -n "${DUET_BENCH_KEEP:-}" ] || rm -rf "$RUN"
}
trap stop_all EXIT
bench_start_xvfb 2100x1024
bench_start_pulse

eval "$("$BIN/duet_e2e_sound_fixtures" --describe)"
for page in duet bare; do mkdir -p "$RUN/$page/data"; done
sox -n -r "$RATE" -c 2 -b 16 -t wav "$RUN/duet/data/$RIGHT_FILE" synth "$RIGHT_SECONDS" sine "$RIGHT_FROM-$RIGHT_TO" vol 0.3
cp "$RUN/duet/data/$RIGHT_FILE" "$RUN/bare/data/"
if [ "$worklet_peer" = 1 ]; then
    cp "$here/bare_page.html" "$RUN/duet/index.html"
else
    cp "$duet_dir/duet.js" "$duet_dir/duet.wasm" "$duet_dir/index.html" "$duet_dir/duet-mixer.wasm" \
        "$duet_dir/duet-mixer-worklet.js" "$RUN/duet/"
fi
cp "$here/bare_page.html" "$RUN/bare/index.html"
if [ -n "$latency" ]; then
    sed -i "s|  var Module = {|  var Module = { duetAudioLatency: $latency,|" "$RUN/duet/index.html"
    grep -q "duetAudioLatency: $latency" "$RUN/duet/index.html" || { echo "could not set the latency" >&2; exit 1; }
fi
python3 "$root/scripts/web/pack_data.py" "$RUN/duet/data" "$RUN/duet" "$root/src/web/data_loader.js"

# Two origins (127.0.0.1 and localhost, both secure contexts), so the
# pages are two sites and chromium gives each a renderer of its own.
port=$(( 30000 + ($$ % 20000) ))
node "$root/tests/e2e/web/driver/serve.js" "$RUN/duet" "$port" >"$RUN/serve-duet.log" 2>&1 &
servers+=($!)
node "$root/tests/e2e/web/driver/serve.js" "$RUN/bare" "$(( port + 1 ))" >"$RUN/serve-bare.log" 2>&1 &
servers+=($!)
sleep 0.5
duet_url=http://127.0.0.1:$port/index.html bare_url=http://localhost:$(( port + 1 ))/index.html
[ "$worklet_peer" = 0 ] || duet_url=$duet_url?worklet

# A press at (768, 40) of a viewport of 1024 x 768 (the browser's toolbar
# above it): the same volume in both pages (0.95), the right sample at its
# own speed in Duet's.
width=1024 height=768 x=768 y=40
round() {
    local n=$1 browser=$2 first second
    if [ $(( n % 2 )) = 1 ]; then first=duet second=bare; else first=bare second=duet; fi
    local url1 url2
    [ "$first" = duet ] && url1=$duet_url || url1=$bare_url
    [ "$second" = duet ] && url2=$duet_url || url2=$bare_url
    rm -rf "$RUN/profile"
    coproc BROWSER { DUET_WEB_PROFILE="$RUN/profile" exec node "$here/two_windows.js" "$browser" "$url1" "$url2" \
        "$width" "$height" 2>"$RUN/browser.err"; }
    # bash forgets BROWSER_PID once the coprocess ends.
    local browser_pid=$BROWSER_PID
    browser_in=${BROWSER[1]}
    local line at=()
    while IFS= read -r line <&"${BROWSER[0]}"; do
        case $line in window*) at+=("$line") ;; ready) break ;; esac
    done
    [ "${#at[@]}" = 2 ] || { cat "$RUN/browser.err" >&2; echo "round $n: $browser did not open both pages" >&2; return 1; }
    read -r _ _ x1 y1 <<<"${at[0]}"
    read -r _ _ x2 y2 <<<"${at[1]}"
    echo "round $n, $browser: $first at ($x1, $y1), $second at ($x2, $y2)"
    x1=$(( x1 + x )) x2=$(( x2 + x )) y1=$(( y1 + y )) y2=$(( y2 + y ))
    # Duet's page draws once its sample has loaded, the bare page decodes
    # its own after load.
    sleep 3
    [ -z "${DUET_BENCH_KEEP:-}" ] || import -window root "$RUN/round$n.png"
    # The first press of each page starts its audio context.
    xdotool mousemove "$x1" "$y1" click 1
    sleep 1
    xdotool mousemove "$x2" "$y2" click 1
    sleep 1
    "$BIN/bench_pulse_capture" test_sink.monitor "$RUN/rec.raw" "$RUN/rec.times" &
    local capture=$!
    for _ in $(seq 1 100); do [ -s "$RUN/rec.times" ] && break; sleep 0.05; done
    "$BIN/bench_click_duet" --x "$x1" --y "$y1" --x2 "$x2" --y2 "$y2" --starts $(( 2 * presses )) --pause 0.8 --approach "$approach" \
        --seed "$n" >"$RUN/starts"
    sleep 0.3
    kill -TERM "$capture"
    wait "$capture" || true
    awk 'NR % 2 == 1' "$RUN/starts" >"$RUN/$first.starts"
    awk 'NR % 2 == 0' "$RUN/starts" >"$RUN/$second.starts"
    for page in duet bare; do
        "$BIN/bench_latency_analyse" --name "round$n.$browser.$page" --capture "$RUN/rec.raw" --times "$RUN/rec.times" \
            --starts "$RUN/$page.starts" --each "$RUN/$browser.$page.ms" --threshold 0.01 | grep -E 'median_ms|bursts_found' || true
    done
    echo waits >&"${BROWSER[1]}"
    local waits1 waits2 audio1 audio2
    IFS= read -r waits1 <&"${BROWSER[0]}"
    IFS= read -r waits2 <&"${BROWSER[0]}"
    # The lead press aside.
    echo "$waits1" | cut -d' ' -f4- | tr ' ' '\n' >>"$RUN/$browser.$first.waits"
    echo "$waits2" | cut -d' ' -f4- | tr ' ' '\n' >>"$RUN/$browser.$second.waits"
    echo audio >&"${BROWSER[1]}"
    IFS= read -r audio1 <&"${BROWSER[0]}"
    IFS= read -r audio2 <&"${BROWSER[0]}"
    echo "$first ${audio1#audio }" >>"$RUN/$browser.audio"
    echo "$second ${audio2#audio }" >>"$RUN/$browser.audio"
    exec {browser_in}>&-
    browser_in=""
    wait "$browser_pid" 2>/dev/null || true
    [ -n "${DUET_BENCH_KEEP:-}" ] || rm -f "$RUN/rec.raw"
}
for r in $(seq "$rounds"); do
    for browser in $browsers; do round "$r" "$browser"; done
done

summary() {
    sort -n "$RUN/$1.ms" | awk -v name="$1" '
        function at(q,   i) { i = 1 + q * (NR - 1); return v[int(i)] + (i - int(i)) * (v[int(i) + 1] - v[int(i)]) }
        { v[NR] = $1 } END {
        printf "web.press_to_sound.%s.ms median %.1f\n", name, at(0.5)
        printf "web.press_to_sound.%s.ms p25 %.1f\nweb.press_to_sound.%s.ms p75 %.1f\n", name, at(0.25), name, at(0.75)
        printf "web.press_to_sound.%s.ms min %.1f\nweb.press_to_sound.%s.ms max %.1f\n", name, v[1], name, v[NR]
        printf "web.press_to_sound.%s.presses %d\n", name, NR }'
}
for browser in $browsers; do
    for page in duet bare; do summary "$browser.$page" | tee "$RUN/$browser.$page.summary"; done
    # From each press's event to its handling on the page's thread.
    for page in duet bare; do
        sort -n "$RUN/$browser.$page.waits" | awk -v name="$browser.$page" 'NF { v[++n] = $1 } END {
            printf "web.press_to_sound.%s.event_wait_ms median %.2f max %.2f\n", name, v[int((n + 1) / 2)], v[n] }'
    done
    # What each context says of its latency, over the rounds that could
    # look at it.
    for page in duet bare; do
        awk -v name="$browser.$page" -v page="$page" '$1 == page && $2 != "-" {
            if (!n++) { b0 = b1 = $2; o0 = o1 = $3 }
            if ($2 < b0) b0 = $2; if ($2 > b1) b1 = $2; if ($3 < o0) o0 = $3; if ($3 > o1) o1 = $3 } END {
            printf "web.press_to_sound.%s.context_latency_s base %s-%s output %s-%s\n", name, b0, b1, o0, o1 }' \
            "$RUN/$browser.audio"
    done
    duet=$(awk '/median/ { print $3 }' "$RUN/$browser.duet.summary")
    bare=$(awk '/median/ { print $3 }' "$RUN/$browser.bare.summary")
    awk "BEGIN { printf \"web.press_to_sound.$browser.ratio %.2f (goal: at most 1.1)\n\", $duet / $bare }"
done
for browser in $browsers; do
    for page in duet bare; do
        echo "$browser, $page, every press (ms): $(tr '\n' ' ' <"$RUN/$browser.$page.ms")"
    done
done
