#!/usr/bin/env bash
# Reads the "engine.figure value" lines of one run and prints the figures
# side by side, the ratios, and each goal as met or missed. A figure taken
# several times counts by its median. Usage: summarise.sh RESULTS_FILE
set -euo pipefail
results=$1

figure() {  # median of every value recorded under $1, or "n/a"
  awk -v key="$1" '$1 == key { v[n++] = $2 } END {
    if (n == 0) { print "n/a"; exit }
    for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    print (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }' "$results"
}

lowest() {  # the smallest value recorded under $1, or "n/a"
  awk -v key="$1" '$1 == key && (n++ == 0 || $2 < low) { low = $2 } END { print n ? low : "n/a" }' "$results"
}

calc() {  # awk arithmetic on figures; n/a when any is missing
  local expression=$1
  shift
  for value in "$@"; do [ "$value" = "n/a" ] && { echo "n/a"; return; }; done
  awk "BEGIN { $(for i in $(seq 1 $#); do printf 'a%d = %s; ' "$i" "${!i}"; done) printf \"%.3g\", ($expression) }"
}

verdict() {  # verdict CONDITION-VALUE: 1 met, 0 missed, n/a
  case $1 in n/a) echo "not measured" ;; 1) echo "met" ;; *) echo "MISSED" ;; esac
}

pairs() {  # the ratios $2 / $1 of the runs in turn (the i-th of one with the i-th of the other)
  awk -v a="$1" -v b="$2" '$1 == a { x[n++] = $2 } $1 == b { y[m++] = $2 }
    END { for (i = 0; i < n && i < m; i++) printf "%s%.3g", (i ? " " : ""), y[i] / x[i] }' "$results"
}
goal_of() {  # the ratio to OpenAL Soft's cubic each kernel path is held to, timed
  case $1 in avx512*) echo 10 ;; *) echo "" ;; esac
}
count_goal_of() {  # and by instructions (callgrind)
  case $1 in avx2*) echo 8 ;; *) echo "" ;; esac
}
paths=$(awk '$1 == "mix.path" { print $2 }' "$results")
measured_paths() {  # measured_paths KEY: "path value" for each path with a figure under KEY (%s: the path)
  local path value
  for path in $paths; do
    # shellcheck disable=SC2059  # the key is the format
    value=$(figure "$(printf "$1" "$path")")
    [ "$value" = n/a ] || echo "$path $value"
  done
}
echo "## Mixing, 48 kHz float stereo in 1024-frame blocks: ns per voice-frame (medians of rounds), and OpenAL Soft cubic's over ours [each round's pair]"
awk '$1 == "mix.scene"' "$results" | while read -r _ scene _ description; do
  cubic=$(figure "openal_cubic.$scene.ns_per_voice_frame")
  echo "$scene: $description"
  echo "  OpenAL Soft cubic $(calc a1 "$cubic") ns"
  for path in $paths; do
    ours=$(figure "duet_$path.$scene.ns_per_voice_frame")
    ratio=$(calc "a2 / a1" "$ours" "$cubic")
    goal=$(goal_of "$path") verdict_text=""
    [ -n "$goal" ] && verdict_text=" (goal >= $goal: $(verdict "$(calc "a1 >= $goal" "$ratio")"))"
    echo "  duet $path $(calc a1 "$ours") ns: $ratio$verdict_text [$(pairs "duet_$path.$scene.ns_per_voice_frame" "openal_cubic.$scene.ns_per_voice_frame")]"
  done
  # The cheapest stretch of 32 blocks of all rounds, which load disturbs least.
  best_cubic=$(lowest "openal_cubic.$scene.best_ns_per_voice_frame")
  printf "  cheapest 32 blocks: OpenAL Soft cubic %s ns" "$(calc a1 "$best_cubic")"
  for path in $paths; do
    best=$(lowest "duet_$path.$scene.best_ns_per_voice_frame")
    printf "; %s %s ns, %s" "$path" "$(calc a1 "$best")" "$(calc "a2 / a1" "$best" "$best_cubic")"
  done
  echo
  # Against each path's floor on the scene (its kernels and the block's own
  # loops alone, bench/mix/mix_floor.h): the cheapest stretches, and the
  # medians.
  floors=""
  for path in $paths; do
    floor=$(lowest "floor_$path.$scene.best_ns_per_voice_frame")
    [ "$floor" = n/a ] && continue
    best=$(lowest "duet_$path.$scene.best_ns_per_voice_frame")
    median=$(calc "a1 / a2" "$(figure "duet_$path.$scene.ns_per_voice_frame")" "$(figure "floor_$path.$scene.ns_per_voice_frame")")
    floors="$floors; $path $(calc a1 "$floor") ns, $(calc "a1 / a2" "$best" "$floor") (medians $median)"
  done
  [ -z "$floors" ] || echo "  measured over floor (the path's kernels and the block's loops alone), cheapest 32 blocks$floors"
  # And against the floor at the vector pipes' rate for the kernels'
  # instruction mix (bench/mix/pipe_mixes.h, AVX-512 only): the block's
  # loops as timed, the kernels' frames at the pipes' rate.
  floors=""
  for path in $paths; do
    kernels=$(figure "pipes_kernels_$path.$scene.ns_per_voice_frame")
    [ "$kernels" = n/a ] && continue
    floor=$(calc "a1 + a2" "$(figure "floor_loops_$path.$scene.ns_per_voice_frame")" "$kernels")
    best=$(calc "a1 / (a2 + a3)" "$(lowest "duet_$path.$scene.best_ns_per_voice_frame")" "$(lowest "floor_loops_$path.$scene.best_ns_per_voice_frame")" "$kernels")
    floors="$floors; $path $(calc a1 "$floor") ns (kernels $(calc a1 "$kernels")), $(calc "a1 / a2" "$(figure "duet_$path.$scene.ns_per_voice_frame")" "$floor") (cheapest 32 blocks $best)"
  done
  [ -z "$floors" ] || echo "  measured over the pipes' floor (the kernels' frames at the vector pipes' rate for their mix, the block's loops as timed), medians$floors"
  # Instructions per voice-frame, where callgrind counted them.
  cubic_count=$(figure "callgrind_openal_cubic.$scene.instructions_per_voice_frame")
  counts=""
  while read -r path count; do
    ratio=$(calc "a2 / a1" "$count" "$cubic_count") goal=$(count_goal_of "$path") verdict_text=""
    [ -n "$goal" ] && verdict_text=" (goal >= $goal: $(verdict "$(calc "a1 >= $goal" "$ratio")"))"
    counts="$counts; $path $(calc a1 "$count"), $ratio$verdict_text"
  done < <(measured_paths "callgrind_duet_%s.$scene.instructions_per_voice_frame")
  [ -z "$counts" ] || echo "  instructions a voice-frame (callgrind): OpenAL Soft cubic $(calc a1 "$cubic_count")$counts"
  # And on 64-bit ARM (the aarch64 programs under emulation), NEON held to
  # 4 times fewer than OpenAL Soft's cubic built for arm64.
  arm_cubic=$(figure "callgrind_arm64_openal_cubic.$scene.instructions_per_voice_frame")
  counts=""
  for path in neon portable; do
    count=$(figure "callgrind_arm64_duet_$path.$scene.instructions_per_voice_frame")
    [ "$count" = n/a ] && continue
    ratio=$(calc "a2 / a1" "$count" "$arm_cubic") verdict_text=""
    [ $path = neon ] && verdict_text=" (goal >= 4: $(verdict "$(calc "a1 >= 4" "$ratio")"))"
    counts="$counts; $path $(calc a1 "$count"), $ratio$verdict_text"
  done
  [ -z "$counts" ] || echo "  on aarch64, instructions a voice-frame (callgrind under qemu): OpenAL Soft cubic $(calc a1 "$arm_cubic")$counts"
  # Ours by part, on the fastest path callgrind ran.
  counted=$(measured_paths "callgrind_duet_%s.$scene.part.voice_kernels.instructions_per_voice_frame" | tail -n 1 | cut -d' ' -f1)
  if [ -n "$counted" ]; then
    printf "  by part (callgrind, %s):" "$counted"
    for part in voice_kernels gain_stage voice_setup clear centre_sum limiter_peaks limiter_steps limiter_interleave interleave reports render_call calls_between_blocks; do
      printf " %s %s" "${part//_/ }" "$(calc a1 "$(figure "callgrind_duet_$counted.$scene.part.$part.instructions_per_voice_frame")")"
    done
    echo
  fi
  voices=$(figure "openal_cubic.$scene.voices")
  between=""
  while read -r path b; do
    between="$between; $path $(calc a1 "$b") ns ($(calc "100 * a1 / (a2 * a3 * 1024)" "$b" "$(figure "duet_$path.$scene.ns_per_voice_frame")" "$voices") % of its block)"
  done < <(measured_paths "duet_%s.$scene.between_blocks_ns_per_block")
  [ -z "$between" ] || echo "  the calls between blocks, timed a block: OpenAL Soft cubic $(calc a1 "$(figure "openal_cubic.$scene.between_blocks_ns_per_block")") ns$between"
done
echo "a block's own parts and a voice's set-up, each timed alone on 1024 frames (cheapest of 300 rounds; ns, and in brackets ns a voice-frame at 8 | 32 voices):"
for path in $paths; do
  printf "  %s:" "$path"
  for part in block.clear block.centre_sum block.centre_spread block.limiter_peaks block.limiter_steps block.limiter_interleave block.limiter block.limiter_at_rest block.interleave_unlimited; do
    ns=$(figure "duet_$path.${part}_ns")
    printf " %s %s [%s | %s]" "${part#block.}" "$(calc a1 "$ns")" "$(calc "a1 / 8192" "$ns")" "$(calc "a1 / 32768" "$ns")"
  done
  echo "; a voice's pass $(calc a1 "$(figure "duet_$path.voice.pass_ns")") ns, of it set-up $(calc a1 "$(figure "duet_$path.voice.setup_ns")") ns"
done
echo "steady scene, for reference: OpenAL Soft linear $(calc a1 "$(figure openal_linear.steady.ns_per_voice_frame)") ns; SDL2_mixer (speed 1, no resampling) $(calc a1 "$(figure sdl_mixer.ns_per_voice_frame)") ns"
cubic_snr=$(figure openal_cubic.snr_db)
echo "SNR of 1 kHz at speed 1.5 against 1.5 kHz: OpenAL cubic $(calc a1 "$cubic_snr") dB, $(calc a1 "$(figure openal_cubic.snr_best_fit_db)") dB against the best-fitting sine at $(figure openal_cubic.best_fit_hz) Hz"
for path in $paths; do
  snr=$(figure "duet_$path.snr_db")
  echo "  duet $path $(calc a1 "$snr") dB (goal >= OpenAL: $(verdict "$(calc "a1 >= a2" "$snr" "$cubic_snr")")); best fit $(calc a1 "$(figure "duet_$path.snr_best_fit_db")") dB at $(figure "duet_$path.best_fit_hz") Hz"
done

limiter_cost() {  # the share of the mix a limiter adds: limiter_cost WITH WITHOUT
  calc "100 * (a1 / a2 - 1)" "$(figure "$1.ns_per_voice_frame")" "$(figure "$2.ns_per_voice_frame")"
}
fastest=$(echo "$paths" | tail -n 1)
with=$(figure "duet_$fastest.steady.ns_per_voice_frame") without=$(figure "duet_${fastest}_unlimited.steady.ns_per_voice_frame")
cost=$(limiter_cost "duet_$fastest.steady" "duet_${fastest}_unlimited.steady")
echo "output limiter, steady scene, ns per voice-frame with / without: duet $fastest $(calc a1 "$with") / $(calc a1 "$without"), $cost % more (goal <= 5 %: $(verdict "$(calc "a1 <= 5" "$cost")")) | OpenAL cubic $(calc a1 "$(figure openal_cubic_limited.steady.ns_per_voice_frame)") / $(calc a1 "$(figure openal_cubic.steady.ns_per_voice_frame)"), $(limiter_cost openal_cubic_limited.steady openal_cubic.steady) % more"
probe() { calc a1 "$(figure "$1.$2")"; }
echo "  on a steady overload (1 kHz peaking at 2.0, then 0.5): THD+N duet $(probe duet limiter_thd_plus_noise_db) dB (clamped instead: $(probe duet unlimited_thd_plus_noise_db) dB) | OpenAL $(probe openal limiter_thd_plus_noise_db) dB; peak duet $(figure duet.limiter_peak) | OpenAL $(figure openal.limiter_peak); 300 ms after it: duet $(probe duet limiter_gain_db_300ms_after) dB | OpenAL $(probe openal limiter_gain_db_300ms_after) dB; within 0.1 dB for good after duet $(probe duet limiter_release_ms) ms (goal <= 300: $(verdict "$(calc "a1 <= 300" "$(figure duet.limiter_release_ms)")")) | OpenAL $(probe openal limiter_release_ms) ms"

echo
echo "## Press-to-sound: start call to first captured sample, 1024-frame blocks (median ms [95% bounds], blocks; p10-p90 ms)"
for engine in duet sdl_mixer openal; do
  echo "$engine: $(calc a1 "$(figure latency_$engine.median_ms)") ms [$(calc a1 "$(figure latency_$engine.median_low_ms)")-$(calc a1 "$(figure latency_$engine.median_high_ms)")], $(calc a1 "$(figure latency_$engine.median_blocks)") blocks; $(calc a1 "$(figure latency_$engine.p10_ms)")-$(calc a1 "$(figure latency_$engine.p90_ms)") ms; $(figure latency_$engine.bursts_found)/$(figure latency_$engine.starts) found; timeline drift $(calc a1 "$(figure latency_$engine.timeline_drift_ms)") ms"
done
engine=click
echo "click-to-sound, the real program pressed through the X server: $(calc a1 "$(figure latency_$engine.median_ms)") ms [$(calc a1 "$(figure latency_$engine.median_low_ms)")-$(calc a1 "$(figure latency_$engine.median_high_ms)")], $(calc a1 "$(figure latency_$engine.median_blocks)") blocks; $(calc a1 "$(figure latency_$engine.p10_ms)")-$(calc a1 "$(figure latency_$engine.p90_ms)") ms; $(figure latency_$engine.bursts_found)/$(figure latency_$engine.starts) found"
duet_lat=$(figure latency_duet.median_ms)
echo "goal median <= 1.25 blocks: $(verdict "$(calc "a1 <= 1.25" "$(figure latency_duet.median_blocks)")"); below both peers: $(verdict "$(calc "a1 < a2 && a1 < a3" "$duet_lat" "$(figure latency_sdl_mixer.median_ms)" "$(figure latency_openal.median_ms)")")"

echo
echo "## A sound stream's loop: output through the null sink, its monitor as the input, 48 kHz, 256-frame blocks (ours: ofSoundStream; the peer: PortAudio, one full-duplex stream on ALSA's pulse plugin)"
for buffers in "" _2; do
  count=4
  [ "$buffers" = _2 ] && count=2
  line="round trip, $count blocks buffered, from the call that writes a burst to the call that hands it back (median ms [min-max], heard/sent):"
  for peer in duet portaudio; do
    key=loop_$peer$buffers
    line="$line $peer $(calc a1 "$(figure $key.median_ms)") [$(calc a1 "$(figure $key.min_ms)")-$(calc a1 "$(figure $key.max_ms)")] $(figure $key.bursts_heard)/$(figure $key.bursts_sent);"
  done
  echo "$line goal no longer than the peer's: $(verdict "$(calc "a1 <= a2" "$(figure loop_duet$buffers.median_ms)" "$(figure loop_portaudio$buffers.median_ms)")")"
done
for buffers in "" _2; do
  count=4 goal="goal none: $(verdict "$(calc "a1 == 0" "$(figure dropouts_duet.dropouts)")")"
  if [ "$buffers" = _2 ]; then
    count=2
    goal="goal no more than the peer's: $(verdict "$(calc "a1 <= a2" "$(figure dropouts_duet_2.dropouts)" "$(figure dropouts_portaudio_2.dropouts)")")"
  fi
  echo "dropouts of a steady sine, $count blocks buffered: duet $(figure dropouts_duet$buffers.dropouts) in $(calc a1 "$(figure dropouts_duet$buffers.checked_seconds)") s ($(calc a1 "$(figure dropouts_duet$buffers.input_blocks_per_second)") input blocks a second) | portaudio $(figure dropouts_portaudio$buffers.dropouts) in $(calc a1 "$(figure dropouts_portaudio$buffers.checked_seconds)") s ($(calc a1 "$(figure dropouts_portaudio$buffers.input_blocks_per_second)") a second); $goal"
done
echo
echo "## The program under Xvfb against the bare GLFW window (LP_NUM_THREADS=0; medians of runs)"
idle=$(calc "a1 / a2" "$(figure duet.idle_cpu_percent)" "$(figure bare.idle_cpu_percent)")
echo "idle CPU: duet $(calc a1 "$(figure duet.idle_cpu_percent)")% | bare $(calc a1 "$(figure bare.idle_cpu_percent)")% of a core; ratio $idle"
# Start-up only ever gets slower on a busy machine: the best run is the cost.
floor=$(calc "a1 / a2" "$(figure duet.idle_cpu_percent)" "$(figure bare_depth.idle_cpu_percent)")
echo "  the floor of the kit's frame loop (the bare window clearing depth and stencil too): $(calc a1 "$(figure bare_depth.idle_cpu_percent)")%; duet against it $floor (goal <= 1.05: $(verdict "$(calc "a1 <= 1.05" "$floor")"))"
start=$(calc "a1 / a2" "$(lowest duet.startup_ms)" "$(lowest bare.startup_ms)")
echo "start-up to first full frame, best of runs: duet $(calc a1 "$(lowest duet.startup_ms)") ms | bare $(calc a1 "$(lowest bare.startup_ms)") ms; ratio $start (goal <= 1.1: $(verdict "$(calc "a1 <= 1.1" "$start")")); medians $(calc a1 "$(figure duet.startup_ms)") and $(calc a1 "$(figure bare.startup_ms)") ms"
echo "Escape to the window's going, medians: duet $(calc a1 "$(figure duet.escape_to_window_gone_ms)") ms | bare $(calc a1 "$(figure bare.escape_to_window_gone_ms)") ms (a frame is 16.7 ms); to the process's end: $(calc a1 "$(figure duet.escape_to_exit_ms)") and $(calc a1 "$(figure bare.escape_to_exit_ms)") ms"
# Where the time to the first frame went: each stage the program stamped
# (base/ofStartupStamps.h), in milliseconds from the fork, median of runs,
# in the order of the medians.
stages() {  # stages NAME: "stage median" lines, earliest first
  awk -v prefix="$1.stage." 'index($1, prefix) == 1 { key = substr($1, length(prefix) + 1); sub(/_ms$/, "", key); print key }' "$results" |
    sort -u | while read -r stage; do echo "$stage $(figure "$1.stage.${stage}_ms")"; done | sort -g -k2
}
for name in bare duet; do
  line=$(stages $name | awk '{ printf "%s%s %.1f", (NR > 1 ? ", " : ""), $1, $2 }')
  [ -z "$line" ] || echo "  $name's stages, ms from the fork (medians): $line"
done
span() {  # span NAME FROM TO: the median of TO - FROM over the runs, ms
  awk -v a="$1.stage.$2_ms" -v b="$1.stage.$3_ms" '$1 == a { x[n++] = $2 } $1 == b { y[m++] = $2 }
    END { for (i = 0; i < n && i < m; i++) d[i] = y[i] - x[i]; k = (n < m ? n : m); if (!k) { print "n/a"; exit }
      for (i = 0; i < k; i++) for (j = i + 1; j < k; j++) if (d[j] < d[i]) { t = d[i]; d[i] = d[j]; d[j] = t }
      printf "%.1f", (k % 2) ? d[(k - 1) / 2] : (d[k / 2 - 1] + d[k / 2]) / 2 }' "$results"
}
spans() {  # spans NAME: the main thread's path to the first frame, stage by stage
  local name=$1 first=$2
  printf "process start and libraries %s, GLFW's start %s, window and GL context %s" "$(calc a1 "$(figure "$name.stage.static_init_ms")")" \
    "$(span "$name" static_init glfw_init)" "$(span "$name" glfw_init context_current)"
  if [ "$first" = first_update_shown ]; then
    printf ", the kit's rest %s, setup() %s (decoding the wav %s, the mp3 %s), first update %s, first frame: clear %s, draw %s" \
      "$(span "$name" context_current setup_begin)" "$(span "$name" setup_begin setup_end)" \
      "$(span "$name" decode_begin.wav decode_end.wav)" "$(span "$name" decode_begin.mp3 decode_end.mp3)" \
      "$(span "$name" setup_end first_update_shown)" "$(span "$name" first_update_shown first_frame_begun)" \
      "$(span "$name" first_frame_begun first_draw)"
    first=first_draw
  fi
  printf ", swap %s, swap to the probe's sight of it %s\n" "$(span "$name" "$first" first_swap)" \
    "$(calc "a1 - a2" "$(figure "$name.startup_ms")" "$(figure "$name.stage.first_swap_ms")")"
}
echo "  where the time to the first frame goes, ms (medians): bare: $(spans bare context_current)"
echo "    duet: $(spans duet first_update_shown)"
echo "    duet's sound device, on its own thread: opening asked at $(calc a1 "$(figure duet.stage.device_open_begin_ms)"), SDL loaded $(span duet device_open_begin sdl_loaded), the server checked $(span duet sdl_loaded server_checked), SDL's audio started $(span duet server_checked sdl_audio_started), the device open $(span duet sdl_audio_started device_open_end) later"
extra=$(calc "a1 - a2" "$(figure duet.peak_rss_kib)" "$(figure bare.peak_rss_kib)")
echo "peak RSS: duet $(figure duet.peak_rss_kib) KiB | bare $(figure bare.peak_rss_kib) KiB; difference $extra KiB against $(calc a1 "$(figure duet.decoded_kib)") KiB of decoded samples"
# The difference by part: the resident set at the idle's end, by what is
# mapped (bench_window_probe's idle_rss figures), ours less the bare
# window's, the largest first; what the peak held beyond the idle set was
# freed (or given back) before the idle's end.
parts() {  # parts NAME: the parts NAME has a figure for
  awk -v prefix="$1.idle_rss." 'index($1, prefix) == 1 { key = substr($1, length(prefix) + 1); sub(/_kib$/, "", key); print key }' "$results" | sort -u
}
resident() {  # resident NAME PART: its median, 0 when it has none
  local value
  value=$(figure "$1.idle_rss.$2_kib")
  [ "$value" = n/a ] && value=0
  echo "$value"
}
if [ -n "$(parts duet)" ]; then
  total_duet=0 total_bare=0
  by_part=$(sort -u <(parts duet) <(parts bare) | while read -r part; do
    ours=$(resident duet "$part") theirs=$(resident bare "$part")
    echo "$part $ours $theirs $(calc "a1 - a2" "$ours" "$theirs")"
  done | sort -g -r -k4)
  read -r total_duet total_bare < <(echo "$by_part" | awk '{ a += $2; b += $3 } END { print a, b }')
  echo "  resident at the idle's end: duet $total_duet KiB | bare $total_bare KiB, $(calc "a1 - a2" "$total_duet" "$total_bare") KiB more; by part, duet's more (KiB, medians; its KiB | the bare window's): $(echo "$by_part" |
    awk '$4 != 0 && (NR <= 14 || $4 < -100) { printf "%s%s %+d (%d | %d)", (n++ ? ", " : ""), $1, $4, $2, $3; next } { rest += $4 } END { printf ", the rest %+d", rest }')"
  echo "  peak beyond the idle's end: duet $(calc "a1 - a2" "$(figure duet.peak_rss_kib)" "$total_duet") KiB | bare $(calc "a1 - a2" "$(figure bare.peak_rss_kib)" "$total_bare") KiB"
fi
