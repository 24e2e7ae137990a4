#!/usr/bin/env bash
# Instructions per voice-frame of the mixing scenes, which load cannot
# disturb: callgrind runs each scene on each of our kernel paths valgrind
# can run, and OpenAL Soft's cubic beside them, and counts the timed loop
# (the warm-up block and churn's calls between blocks included) alone:
# the instructions while bench::measureThroughput runs (--toggle-collect),
# which needs no call graph.
# Valgrind's own processor has no AVX-512, so those paths are not counted
# here (bench/profile_mix.sh single-steps them where the processor has
# them).
#
#   count_mix_instructions.sh BIN_DIR SECONDS WORK_DIR [SCENE...]   (default: every scene)
#
# Prints "callgrind_<engine>.<scene>.instructions_per_voice_frame N" lines,
# <engine> duet_<path> or openal_cubic, and for ours the same by part of
# the render call ("...<scene>.part.<part>.instructions_per_voice_frame"):
# the voices' kernels, the gain stage (ramps, streams), the voices' set-up
# around their kernels, the block's clear, its centre sum, the limiter's
# peaks, steps and interleave (or the plain interleave), the reports, the
# rest of the render call, and the calls between blocks (the rest of the
# loop). Keeps each run's callgrind file as WORK_DIR/<engine>.<scene>.cg and
# its figures as WORK_DIR/<engine>.<scene>.txt.
#
# For the programs of another processor's tree: COUNT_CALLGRIND, the
# command that runs callgrind on them (bench/lib/callgrind_arm64.sh for
# the aarch64 tree's), COUNT_RUN the command that runs them (qemu-aarch64),
# and COUNT_PREFIX a word before <engine> (arm64_); the parts are counted
# for the native tree only.
set -euo pipefail
bin=$1 seconds=$2 work=$3
shift 3
program="$bin/bench_mix_duet" peer="$bin/bench_mix_openal"
read -r -a callgrind <<<"${COUNT_CALLGRIND:-valgrind --tool=callgrind}"
read -r -a run <<<"${COUNT_RUN:-}"
prefix=${COUNT_PREFIX:-}
mkdir -p "$work"
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || read -r -a scenes <<<"$("${run[@]}" "$program" --list-scenes | cut -d' ' -f1 | tr '\n' ' ')"
# The paths this build has and callgrind's processor runs, asked under it.
paths=$("${callgrind[@]}" --callgrind-out-file=/dev/null "$program" --list-paths 2>/dev/null)
# The AVX2 mono kernels' form this processor chooses by timing, asked
# outside callgrind, whose timing would choose at random.
form=$("${run[@]}" "$program" --avx2-mono-form-chosen)

# One callgrind run: engine, scene, then the program and its options.
count() {
  local engine=$1 scene=$2
  shift 2
  local name="$work/$engine.$scene"
  # Only the timed loop is counted.
  if ! "${callgrind[@]}" --toggle-collect='bench::measureThroughput*' --callgrind-out-file="$name.cg" "$@" \
    --scene "$scene" --seconds "$seconds" >"$name.txt" 2>"$name.log"; then
    echo "callgrind of $engine on $scene failed (log: $name.log)" >&2
    return
  fi
  local voice_frames
  voice_frames=$(awk '$1 ~ /\.frames$/ { f = $2 } $1 ~ /\.voices$/ { v = $2 } END { print (f + 1024) * v }' "$name.txt")
  # The total is what the timed loop ran (the toggle), which needs no call
  # graph: callgrind's graph of an aarch64 program under qemu folds calls
  # into cycles, and the inclusive figure of a function is wrong there.
  awk -v n="$voice_frames" -v key="callgrind_$prefix$engine.$scene.instructions_per_voice_frame" \
    '$1 == "summary:" { printf "%s %.3f\n", key, $2 / n; exit }' "$name.cg"
  [[ $engine == duet_* ]] && [ -z "$prefix" ] || return 0
  callgrind_annotate --threshold=100 "$name.cg" >"$name.exclusive" 2>/dev/null
  awk -v n="$voice_frames" -v key="callgrind_$engine.$scene.part" -f "$(dirname "$0")/mix_parts.awk" "$name.exclusive"
}

# A scene at a time, its engines side by side.
for scene in "${scenes[@]}"; do
  jobs=()
  for path in $paths; do
    count "duet_$path" "$scene" "$program" --path "$path" --quality 0 --avx2-mono-form "$form" \
      >"$work/duet_$path.$scene.count" &
    jobs+=($!)
  done
  if [ -x "$peer" ]; then
    count openal_cubic "$scene" "$peer" --linear 0 --quality 0 >"$work/openal_cubic.$scene.count" &
    jobs+=($!)
  fi
  wait "${jobs[@]}"
  cat "$work"/*."$scene".count
done
