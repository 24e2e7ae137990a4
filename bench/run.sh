#!/usr/bin/env bash
# Runs every benchmark, ours side by side with the peers, and prints the
# figures with their ratios and goals (bench/lib/summarise.sh).
#
#   bench/run.sh                 full run, about six minutes
#   bench/run.sh --quick         tiny sizes: shows that everything still works
#   bench/run.sh --build-dir D   use the programs of an existing build in D
#                                (default: configure and build build-bench, Release)
#   bench/run.sh --only S        one section: mix, latency, loop or window
#   bench/run.sh --arm64-build-dir D   count the aarch64 programs of an
#                                existing tree in D too (without --build-dir:
#                                build-bench-arm64, its two mixing programs
#                                built when the aarch64 cross compiler is
#                                installed, scripts/deps.sh arm64)
#
# It starts its own X server (Xvfb) and sound server (PulseAudio with a null
# sink) and stops them at the end. Results: <build dir>/bench-results/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-bench" quick=0 prebuilt=0 only= arm64_build="$root/build-bench-arm64" arm64_prebuilt=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --build-dir) build=$(cd "$2" && pwd); prebuilt=1; shift ;;
    --arm64-build-dir) arm64_build=$(cd "$2" && pwd); arm64_prebuilt=1; shift ;;
    --only) only=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ $quick = 1 ]; then
  mix_seconds=0.2 mix_cpu=0 mix_rounds=1 starts=3 idle=1 window_runs=1 loop_bursts=3 loop_seconds=2
else
  mix_seconds=60 mix_cpu=2 mix_rounds=3 starts=100 idle=10 window_runs=5 loop_bursts=40 loop_seconds=60
fi

if [ $prebuilt = 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2
fi
export BIN="$build/bin"
out="$build/bench-results"
RUN=$(mktemp -d)
mkdir -p "$out"
results="$out/results.txt"
: >"$results"
source "$here/lib/servers.sh"
trap 'bench_stop_servers; rm -rf "$RUN" || true' EXIT

# A benchmark that was not built (its peer is not installed) is skipped; one
# that runs and fails makes the whole run fail, after the summary.
failures=0
wanted() { [ -z "$only" ] || [ "$only" = "$1" ]; }
have() { [ -x "$BIN/$1" ] || { echo "skipped: $1 was not built" >&2; return 1; }; }
failed() { echo "failed: $1" >&2; failures=$((failures + 1)); }

# Mixing, offline, scene by scene: each of our kernel paths this processor
# can run and OpenAL Soft's cubic take turns on the same scene, round after
# round, so a load that comes and goes on the machine touches all of them
# alike and each round gives a pair of figures to divide.
mix() {  # program, then its options; figures to results, complaints to the log
  local program=$1
  shift
  "$BIN/$program" "$@" --seconds $mix_seconds --min-cpu-seconds $mix_cpu 2>>"$out/mix.log" >>"$results" || failed "$program $*"
}
if wanted mix && have bench_mix_duet; then
  paths=$("$BIN/bench_mix_duet" --list-paths)
  scenes=$("$BIN/bench_mix_duet" --list-scenes | cut -d' ' -f1)
  echo "$paths" | sed 's/^/mix.path /' >>"$results"
  "$BIN/bench_mix_duet" --list-scenes | sed 's/^/mix.scene /' >>"$results"
  for _ in $(seq 1 $mix_rounds); do
    for scene in $scenes; do
      # Each path's run, and its floor on the scene: the path's kernels and
      # the block's own loops alone (bench/mix/mix_floor.h).
      for path in $paths; do
        mix bench_mix_duet --path "$path" --scene "$scene" --quality 0
        mix bench_mix_duet --path "$path" --scene "$scene" --quality 0 --floor 1
      done
      if have bench_mix_openal; then mix bench_mix_openal --scene "$scene" --linear 0 --quality 0; fi
    done
    if have bench_mix_openal; then mix bench_mix_openal --scene steady --cubic 0 --quality 0; fi
    if have bench_mix_sdl_mixer; then mix bench_mix_sdl_mixer; fi
    # The output limiters' cost on the project's scene: ours (on the
    # processor's path) without it, OpenAL Soft's cubic with its own.
    mix bench_mix_duet --scene steady --quality 0 --limiter 0
    if have bench_mix_openal; then mix bench_mix_openal --scene steady --linear 0 --quality 0 --limiter 1; fi
  done
  # How each limiter treats a steady overload.
  mix bench_mix_duet --limiter-probe 1
  if have bench_mix_openal; then mix bench_mix_openal --limiter-probe 1; fi
  # What a block costs whatever its voices, and a voice once a pass, part
  # by part on each path (bench_mix_duet --block-costs).
  for path in $paths; do mix bench_mix_duet --path "$path" --block-costs 1; done
  # Quality does not vary from run to run: once a path.
  for path in $paths; do mix bench_mix_duet --path "$path" --scene none; done
  if have bench_mix_openal; then mix bench_mix_openal --scene none --linear 0; fi
  # Instructions per voice-frame, which load cannot disturb (callgrind; a
  # tenth of a second of one scene when quick).
  if [ $quick = 1 ]; then count_seconds=0.1 count_scenes=steady; else count_seconds=2 count_scenes=""; fi
  if command -v valgrind >/dev/null; then
    # shellcheck disable=SC2086  # no scene given: every scene
    "$here/lib/count_mix_instructions.sh" "$BIN" $count_seconds "$RUN/callgrind" $count_scenes >>"$results" \
      2>>"$out/mix.log" || failed "instruction counts"
  else
    echo "skipped: instruction counts (valgrind is not installed)" >&2
  fi
  # The same counts on 64-bit ARM, the one figure emulation gives: the
  # aarch64 programs under Debian's valgrind:arm64, itself run by
  # qemu-aarch64 (bench/lib/callgrind_arm64.sh), its NEON and portable
  # paths beside OpenAL Soft's cubic built for arm64.
  # (Built here only beside the run's own build-bench: a run on a given
  # tree, as the tests' quick run, counts an aarch64 tree only if given one.)
  if [ $prebuilt = 0 ] && [ $arm64_prebuilt = 0 ] && command -v aarch64-linux-gnu-g++ >/dev/null &&
    command -v qemu-aarch64 >/dev/null; then
    cmake -S "$root" -B "$arm64_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
    # (OpenAL Soft's program is there only where libopenal-dev:arm64 is.)
    cmake --build "$arm64_build" -j2 --target bench_mix_duet bench_mix_openal >/dev/null 2>&1 ||
      cmake --build "$arm64_build" -j2 --target bench_mix_duet >/dev/null
  fi
  if [ -x "$arm64_build/bin/bench_mix_duet" ]; then
    # shellcheck disable=SC2086  # no scene given: every scene
    COUNT_CALLGRIND="$here/lib/callgrind_arm64.sh" COUNT_RUN=qemu-aarch64 COUNT_PREFIX=arm64_ \
      "$here/lib/count_mix_instructions.sh" "$arm64_build/bin" $count_seconds "$RUN/callgrind-arm64" $count_scenes \
      >>"$results" 2>>"$out/mix.log" || failed "instruction counts on aarch64"
  else
    echo "skipped: instruction counts on aarch64 (no aarch64 tree; scripts/deps.sh arm64 installs the cross compiler)" >&2
  fi
fi

# The spectrum of what plays against kissfft called directly, and what the
# output's tap adds to a block.
if wanted spectrum && have bench_spectrum; then
  "$BIN/bench_spectrum" --seconds 2 2>>"$out/mix.log" >>"$results" || failed "bench_spectrum"
fi

# Press-to-sound, through the sound server.
bench_start_pulse
latency() {
  wanted latency || return 0
  if have "$2"; then
    "$here/latency/run_latency.sh" "$1" "$RUN" "$BIN/$2" --starts $starts >>"$results" || failed "$2"
  fi
}
latency duet bench_latency_duet
latency sdl_mixer bench_latency_sdl_mixer
ALSOFT_CONF="$here/latency/openal_1024.conf" latency openal bench_latency_openal

# A sound stream's loop, output through the null sink to its monitor as the
# input: the round trip and the dropouts over a minute, ours and
# PortAudio's in turn, with 256-frame blocks, four of them buffered and two.
if wanted loop; then
  pactl set-default-source test_sink.monitor
  loop() {  # program, then its options; PortAudio's start-up talk to the log
    "$BIN/$1" "${@:2}" >>"$results" 2>>"$out/loop.log" || failed "$*"
  }
  for peer in duet portaudio; do
    have "bench_loop_$peer" || continue
    loop "bench_loop_$peer" --mode roundtrip --bursts $loop_bursts --buffers 4
    loop "bench_loop_$peer" --mode roundtrip --bursts $loop_bursts --buffers 2 --name-suffix _2
    loop "bench_loop_$peer" --mode dropouts --seconds $loop_seconds --buffers 4
    loop "bench_loop_$peer" --mode dropouts --seconds $loop_seconds --buffers 2 --name-suffix _2
  done
fi

# The program and the bare window under Xvfb, the sound server still up so
# that ours plays to a real device as it would on a desktop.
# Always our own X server, never the desktop's: the click benchmark presses
# whatever sits at the screen's corner.
xvfb_started=0
ensure_xvfb() { [ $xvfb_started = 1 ] || { bench_start_xvfb; xvfb_started=1; }; }
wanted window && ensure_xvfb
export LP_NUM_THREADS=0
probe() {
  local name=$1 row=$2 rgb=$3
  shift 3
  "$BIN/bench_window_probe" --name "$name" --row "$row" --rgb "$rgb" --settle 1 --idle $idle --end escape \
    -- "$@" >>"$results" 2>>"$out/window.log" || failed "$name in the window probe"
}
if wanted window && have bench_window_probe; then
  for _ in $(seq 1 $window_runs); do
    probe bare 512,300,1 c8c8c8 "$BIN/bench_bare_window"
    probe bare_depth 512,300,1 c8c8c8 "$BIN/bench_bare_window" --clear-depth
    # The divider is white: either column beside the middle.
    if have duet; then probe duet 509,300,6 ffffff "$BIN/duet"; fi
  done
fi
# Click-to-sound: the real program pressed through the X server.
if wanted latency && have bench_click_duet && have duet && have duet_e2e_sound_fixtures; then
  ensure_xvfb
  "$here/latency/run_click.sh" "$RUN" --starts $starts >>"$results" 2>>"$out/click.log" || failed "click-to-sound"
fi
samples=$(find "$BIN/data" -maxdepth 1 \( -name '*.wav' -o -name '*.mp3' \) 2>/dev/null || true)
if wanted window && [ -n "$samples" ] && have bench_decoded_size; then
  # shellcheck disable=SC2086  # sample names hold no spaces
  "$BIN/bench_decoded_size" --name duet $samples >>"$results" || failed bench_decoded_size
fi

"$here/lib/summarise.sh" "$results" | tee "$out/summary.txt"
[ $failures = 0 ]
