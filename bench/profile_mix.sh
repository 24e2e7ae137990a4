#!/usr/bin/env bash
# Where our mixer's time goes, in figures a busy machine cannot disturb.
# callgrind counts the instructions of every mixing scene, per voice-frame
# (the timed loop, so churn's calls between blocks count too), on each
# kernel path valgrind can run and for OpenAL Soft's cubic beside it
# (lib/count_mix_instructions.sh, which bench/run.sh runs too); then
# the project's scene by function on the processor's own path, and perf,
# where it works, samples the hot loops. Needs valgrind (and optionally
# linux-perf). Valgrind cannot run AVX-512 code and hides it from the
# program, so on a processor with AVX-512 that path is counted by
# single-stepping a few blocks of each scene (count_instructions; the render
# call only, slow: tens of seconds a scene). Last, the kernels alone in
# time-stamp-counter cycles against the rates of the vector pipes
# (bench_kernel_floor).
#
#   bench/profile_mix.sh [build dir, default build-bench]
set -euo pipefail
build=${1:-$(dirname "$0")/../build-bench}
program="$build/bin/bench_mix_duet"
seconds=2
[ -x "$program" ] || { echo "build bench_mix_duet first (bench/run.sh builds it)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/deps.sh)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

scenes=$("$program" --list-scenes | cut -d' ' -f1)
# Valgrind's own processor has no AVX-512: those paths are not listed under it.
paths=$(valgrind -q "$program" --list-paths 2>/dev/null)
"$(dirname "$0")/lib/count_mix_instructions.sh" "$build/bin" $seconds "$out" >"$out/counts.txt"
counted() {  # counted ENGINE SCENE: its instructions per voice-frame, or n/a
  awk -v key="callgrind_$1.$2.instructions_per_voice_frame" '$1 == key { v = $2 } END { print v == "" ? "n/a" : v }' \
    "$out/counts.txt"
}

echo "instructions per voice-frame (callgrind, $seconds s of each scene), and OpenAL Soft cubic's over ours:"
printf "  %-14s" scene
for path in $paths; do printf " %12s" "$path"; done
printf " %12s\n" "OpenAL cubic"
for scene in $scenes; do
  printf "  %-14s" "$scene"
  peer_count=$(counted openal_cubic "$scene")
  for path in $paths; do
    ours=$(counted "duet_$path" "$scene")
    printf " %12s" "$(awk -v a="$ours" -v b="$peer_count" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f (%.1f)", a, b / a; else print a }')"
  done
  printf " %12s\n" "$peer_count"
done

native=$(echo "$paths" | tail -n 1)
echo "the project's scene on the $native path, by function, exclusive:"
callgrind_annotate "$out/duet_$native.steady.cg" 2>/dev/null |
  awk -v n="$(awk '$1 ~ /\.frames$/ { f = $2 } $1 ~ /\.voices$/ { v = $2 } END { print (f + 1024) * v }' "$out/duet_$native.steady.txt")" \
    '/duet::audio/ { gsub(",", "", $1); printf "  %6.2f  %s\n", $1 / n, $0 }' | head -12 | cut -c1-160 || true

counter="$build/bin/count_instructions" blocks=3
if [ -x "$counter" ] && grep -qw avx512f /proc/cpuinfo && "$program" --list-paths | grep -qx avx512-fma; then
  echo "the AVX-512 path, $blocks blocks of each scene single-stepped (the render call only):"
  for scene in $scenes; do
    voices=$("$program" --list-scenes | awk -v s="$scene" '$1 == s { print $2 }')
    "$counter" DuetAudio_Render 1 $blocks "$program" --path avx512-fma --scene "$scene" --seconds 1 --quality 0 2>/dev/null |
      awk -v n=$((blocks * 1024 * voices)) -v s="$scene" '/^instructions/ { printf "  %-14s %6.2f\n", s, $2 / n }'
  done
fi

if command -v perf >/dev/null && perf record -q -o "$out/perf.data" "$program" --scene steady --seconds 20 --min-cpu-seconds 2 --quality 0 >/dev/null 2>&1; then
  echo "perf, share of the project's scene's run:"
  # (head ends the report's pipe early: not a failure.)
  perf report -i "$out/perf.data" --stdio --no-children 2>/dev/null | grep -E '^ +[0-9.]+%' | head -6 || true
fi

floor="$build/bin/bench_kernel_floor"
if [ -x "$floor" ]; then
  echo "the resampling kernels alone, TSC cycles per 8 frames (best and median), and the vector pipes' rates:"
  "$floor" --seconds 3 | sed 's/^/  /'
fi
