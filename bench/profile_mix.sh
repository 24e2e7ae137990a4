#!/usr/bin/env bash
# Where our mixer's time goes, in figures a busy machine cannot disturb:
# callgrind counts the instructions the render call executes for the voice
# scene (per voice-frame, inclusive and by function), and perf, where it
# works, samples the hot loops. Needs valgrind (and optionally linux-perf).
# Valgrind cannot run AVX-512 code and hides it from the program, so under
# callgrind the engine runs its AVX2 kernels; on a processor with AVX-512
# the render call's own path is counted too, by single-stepping a few blocks
# of the scene (count_instructions, slow: tens of seconds).
#
#   bench/profile_mix.sh [build dir, default build-bench]
set -euo pipefail
build=${1:-$(dirname "$0")/../build-bench}
program="$build/bin/bench_mix_duet"
seconds=2 voices=32
[ -x "$program" ] || { echo "build bench_mix_duet first (bench/run.sh builds it)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" "$program" --seconds $seconds >/dev/null 2>"$out/valgrind.log"
# The scene's voice-frames, plus the one-voice quality probe (1.1 s) and the
# warm-up block, all of which go through the same render call.
voice_frames=$(awk -v s=$seconds -v v=$voices 'BEGIN { print s * 48000 * v + 1.1 * 48000 + 1024 * v }')
echo "instructions per voice-frame (callgrind, $seconds s of the scene; AVX2 kernels, see above):"
callgrind_annotate --inclusive=yes "$out/callgrind" 2>/dev/null |
  awk -v n="$voice_frames" '/DuetAudio_Render|mixVoice|mixChunk/ {
    gsub(",", "", $1); printf "  %6.1f  %s\n", $1 / n, $0 }' | cut -c1-160
echo "by function, exclusive:"
callgrind_annotate "$out/callgrind" 2>/dev/null | awk -v n="$voice_frames" '/duet::audio/ {
    gsub(",", "", $1); printf "  %6.1f  %s\n", $1 / n, $0 }' | cut -c1-160

counter="$build/bin/count_instructions" blocks=3
if [ -x "$counter" ] && grep -qw avx512f /proc/cpuinfo; then
  echo "the render call on this processor's own path (AVX-512), $blocks blocks of the scene single-stepped:"
  "$counter" DuetAudio_Render 1 $blocks "$program" --seconds 1 2>/dev/null |
    awk -v n=$((blocks * 1024 * voices)) '/^instructions/ { printf "  %6.1f  DuetAudio_Render\n", $2 / n }'
fi

peer="$build/bin/bench_mix_openal"
if [ -x "$peer" ]; then
  valgrind --tool=callgrind --callgrind-out-file="$out/peer" "$peer" --seconds $seconds --linear 0 >/dev/null 2>&1
  echo "the peer, OpenAL Soft with its cubic resampler, for the same scene:"
  callgrind_annotate --inclusive=yes "$out/peer" 2>/dev/null | awk -v n="$voice_frames" '/alcRenderSamplesSOFT/ {
    gsub(",", "", $1); printf "  %6.1f  alcRenderSamplesSOFT\n", $1 / n }'
fi

if command -v perf >/dev/null && perf record -q -o "$out/perf.data" "$program" --seconds 20 >/dev/null 2>&1; then
  echo "perf, share of the whole run (the quality probe's sine fits included):"
  perf report -i "$out/perf.data" --stdio --no-children 2>/dev/null | grep -E '^ +[0-9.]+%' | head -6
fi
