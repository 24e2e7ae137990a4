#!/usr/bin/env bash
# The mixer's cost a voice-frame in WebAssembly (the browser tree's
# bench_mix_duet.js in node, the portable kernels: the only table there)
# against the native portable path (the Linux tree's bench_mix_duet --path
# portable), scene by scene, rounds taking turns so a load that comes and
# goes touches both alike. Node runs the same engine (V8) as chromium.
#
# Usage: bench/web/mix_wasm.sh [--rounds N] [--seconds S]   (defaults 3, 5)
# Needs build-web and build (DUET_WEB_TREE, DUET_HOST_TREE move them).
# Prints "web.mix.<scene>.ns_per_voice_frame wasm|native V" (medians of the
# rounds) and their ratios. The wasm figure is the time that passed (it has
# no clock of processor time), the native one processor time: pin both to
# a quiet core for a fair pair (taskset -c N bench/web/mix_wasm.sh).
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
    node --no-experimental-fetch "$web/bench_mix_duet.js" --seconds "$seconds" --quality 0 |
        sed -n 's/^duet_portable\.\([a-z0-9_]*\)\.ns_per_voice_frame /wasm \1 /p' >>"$out"
    "$native/bench_mix_duet" --path portable --seconds "$seconds" --quality 0 |
        sed -n 's/^duet_portable\.\([a-z0-9_]*\)\.ns_per_voice_frame /native \1 /p' >>"$out"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for scene in $(awk '{ print $2 }' "$out" | awk '!seen[$0]++'); do
    w=$(awk -v s="$scene" '$1 == "wasm" && $2 == s { print $3 }' "$out" | median)
    n=$(awk -v s="$scene" '$1 == "native" && $2 == s { print $3 }' "$out" | median)
    echo "web.mix.$scene.ns_per_voice_frame wasm $w"
    echo "web.mix.$scene.ns_per_voice_frame native $n"
    awk -v s="$scene" -v w="$w" -v n="$n" 'BEGIN { printf "web.mix.%s.ratio %.2f (wasm / native portable)\n", s, w / n }'
done
