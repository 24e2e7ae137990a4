#!/usr/bin/env bash
# The mixer's cost a voice-frame in WebAssembly (the browser tree's
# bench_mix_duet.js in node) against native code (the Linux tree's
# bench_mix_duet), scene by scene, each on the portable table and on the
# SSE2 one (in WebAssembly: the same source through emscripten's SSE2
# header, in its 128-bit vectors), rounds taking turns so a load that comes
# and goes touches all alike. Node runs the same engine (V8) as chromium.
#
# Usage: bench/web/mix_wasm.sh [--rounds N] [--seconds S]   (defaults 3, 5;
# each scene runs at least 1 s of processor time a round)
# Needs build-web and build (DUET_WEB_TREE, DUET_HOST_TREE move them).
# Prints "web.mix.<scene>.<path>.ns_per_voice_frame wasm|native V" (medians
# of the rounds) and the ratios. The wasm figure is the time that passed
# (it has no clock of processor time), the native one processor time: pin
# both to quiet cores for a fair pair (taskset -c M,N bench/web/mix_wasm.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=3 seconds=5
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift ;;
        --seconds) seconds=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
web=$(cd "${DUET_WEB_TREE:-$root/build-web}/bin" && pwd)
native=$(cd "${DUET_HOST_TREE:-$root/build}/bin" && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$rounds"); do
    for path in portable sse2; do
        node --no-experimental-fetch "$web/bench_mix_duet.js" --path "$path" --seconds "$seconds" --min-cpu-seconds 1 --quality 0 |
            sed -n "s/^duet_$path\.\([a-z0-9_]*\)\.ns_per_voice_frame /wasm $path \1 /p" >>"$out"
        "$native/bench_mix_duet" --path "$path" --seconds "$seconds" --min-cpu-seconds 1 --quality 0 |
            sed -n "s/^duet_$path\.\([a-z0-9_]*\)\.ns_per_voice_frame /native $path \1 /p" >>"$out"
    done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
figure() { awk -v e="$1" -v p="$2" -v s="$3" '$1 == e && $2 == p && $3 == s { print $4 }' "$out" | median; }
for scene in $(awk '{ print $3 }' "$out" | awk '!seen[$0]++'); do
    wp=$(figure wasm portable "$scene") ws=$(figure wasm sse2 "$scene")
    np=$(figure native portable "$scene") ns=$(figure native sse2 "$scene")
    echo "web.mix.$scene.portable.ns_per_voice_frame wasm $wp native $np"
    echo "web.mix.$scene.sse2.ns_per_voice_frame wasm $ws native $ns"
    awk -v s="$scene" -v wp="$wp" -v ws="$ws" -v np="$np" -v ns="$ns" 'BEGIN {
        printf "web.mix.%s.ratio wasm/native portable %.2f, sse2 %.2f; in wasm portable/sse2 %.2f\n", s, wp / np, ws / ns, wp / ws }'
done
