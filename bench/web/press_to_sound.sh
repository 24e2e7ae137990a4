#!/usr/bin/env bash
# Press-to-sound in the browser: Duet's page against a bare page that plays
# the same sample from an AudioBufferSourceNode on each press
# (bare_page.html), in the same run, and Duet's page once more without its
# audio worklet's files, as a page with no worklets renders (a script
# processor on the page's thread), in Debian's chromium (headless, over
# DevTools: the page tests' driver), its sound recorded from a private
# PulseAudio null sink. Rounds alternate the three pages, a fresh browser and
# audio context for each, so a load that comes and goes touches all alike.
#
# A press's latency: from the moment the driver is told to press (the wall
# clock, laid on the recording's clock by its first frame's time) to the
# onset of the right sample's sweep in the recording. The first press of
# each page also resumes its context.
#
# Usage: bench/web/press_to_sound.sh [--rounds N] [--presses N] [--latency S]
#   (defaults 3 and 8; --latency: the output buffer Duet's two pages ask
#   for, Module.duetAudioLatency, in seconds; default the shortest). Needs build-web (scripts/web.sh test builds it and
#   the driver) and the Linux tree's fixture and analysis tools in build/
#   (DUET_WEB_TREE and DUET_HOST_TREE move them).
# Prints "web.press_to_sound.<page>.ms median|min|max V" lines and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=3 presses=8 latency=
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift ;;
        --presses) presses=$2; shift ;;
        --latency) latency=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
tree=$(cd "${DUET_WEB_TREE:-$root/build-web}" && pwd)
host=$(cd "${DUET_HOST_TREE:-$root/build}/bin" && pwd)
export DUET_WEB_DRIVER=$tree/page-driver
. "$root/tests/e2e/lib/pulse.sh"
. "$root/tests/e2e/lib/web_page.sh"

run=$(mktemp -d "${TMPDIR:-/tmp}/duet-web-bench.XXXXXX")
trap 'web_page_stop; pulse_stop; rm -rf "$run"' EXIT
eval "$("$host/duet_e2e_sound_fixtures" --describe)"
for page in duet processor bare; do
    mkdir -p "$run/$page/app/data"
    "$host/duet_e2e_sound_fixtures" "$run/$page/app/data"
done
cp "$tree/bin/duet.js" "$tree/bin/duet.wasm" "$tree/bin/index.html" "$tree/bin/duet-mixer.wasm" \
    "$tree/bin/duet-mixer-worklet.js" "$run/duet/app/"
cp "$tree/bin/duet.js" "$tree/bin/duet.wasm" "$tree/bin/index.html" "$run/processor/app/"
cp "$here/bare_page.html" "$run/bare/app/index.html"
if [ -n "$latency" ]; then
    sed -i "s|  var Module = {|  var Module = { duetAudioLatency: $latency,|" "$run/duet/app/index.html" "$run/processor/app/index.html"
    grep -q "duetAudioLatency: $latency" "$run/duet/app/index.html" || { echo "could not set the latency" >&2; exit 1; }
fi
pulse_start "$run"

# One page's round: its presses at (768, 384), 0.9 s apart (the sweep lasts
# 0.6 s), each latency in ms appended to <page>.ms.
round() {
    local page=$1 i t0 at onset
    rm -rf "$run/$page/profile"
    web_page_start "$run/$page/app"
    sleep 1 # the bare page decodes its sample after its first frame
    rm -f "$run/$page/rec.wav"
    pulse_record_start "$run/$page/rec.wav"
    t0=$PULSE_RECORD_T0
    local times=()
    for i in $(seq "$presses"); do
        sleep 0.9
        times+=("$(awk "BEGIN { printf \"%.6f\", ${EPOCHREALTIME/,/.} - $t0 }")")
        web_do press 768 384 >/dev/null
    done
    sleep 0.9
    pulse_record_stop
    web_page_stop
    local onsets
    onsets=$("$host/duet_e2e_sound_analyse" "$run/$page/rec.wav" rises --band 1400 3100 \
        --min "$(awk "BEGIN { print 0.25 * $RIGHT_RMS }")" | tr '\n' ' ')
    for at in "${times[@]}"; do
        # The first onset after the press.
        onset=$(echo "$onsets" | awk -v at="$at" '{ for (i = 1; i <= NF; i++) if ($i > at) { print $i; exit } }')
        [ -n "$onset" ] || { echo "$page: no sound after the press at $at s" >&2; continue; }
        awk "BEGIN { printf \"%.1f\n\", 1000 * ($onset - $at) }" >>"$run/$page.ms"
    done
}
for r in $(seq "$rounds"); do
    round duet
    round processor
    round bare
done

summary() {
    sort -n "$run/$1.ms" | awk -v page="$1" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "web.press_to_sound.%s.ms median %.1f\nweb.press_to_sound.%s.ms min %.1f\nweb.press_to_sound.%s.ms max %.1f\nweb.press_to_sound.%s.presses %d\n", page, m, page, v[1], page, v[NR], page, NR }'
}
summary duet | tee "$run/duet.summary"
summary processor | tee "$run/processor.summary"
summary bare | tee "$run/bare.summary"
duet=$(awk '/median/ { print $3 }' "$run/duet.summary")
processor=$(awk '/median/ { print $3 }' "$run/processor.summary")
bare=$(awk '/median/ { print $3 }' "$run/bare.summary")
awk "BEGIN { printf \"web.press_to_sound.ratio %.2f (goal: at most 1.25)\n\", $duet / $bare }"
awk "BEGIN { printf \"web.press_to_sound.processor_ratio %.2f (a page without worklets)\n\", $processor / $bare }"
for page in duet processor bare; do
    echo "$page, every press (ms): $(tr '\n' ' ' <"$run/$page.ms")"
done
