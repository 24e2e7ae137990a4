# Our render call's instructions by part, from callgrind_annotate's
# exclusive counts of the timed loop (count_mix_instructions.sh): each
# function to the part its name says, the rest of the loop (the sound
# player's calls, the engine's update, the scene's own code) to the calls
# between blocks. Prints "KEY.<part>.instructions_per_voice_frame" lines,
# per voice-frame of the N given.
function part(f) {
  if (f ~ /::resample(Add)?(Portable|Sse2|Avx2|Avx512)/) return "voice_kernels"
  if (f ~ /::(addRamped|addSteady|addGained)/) return "gain_stage"
  if (f ~ /voice_mixer|mixFrom|mixVoice|::resample<|resampleEdge|resampleStream|advanceStream|interiorRun|wrapPosition|useSides|addWithGains|catmullRom|Mixer::(apply|start|configure|seek|spawnFadeTail|finish)|rampTo|jumpTo|isSilent/) return "voice_setup"
  if (f ~ /clearBlock/) return "clear"
  if (f ~ /addCentre|spreadCentre/) return "centre_sum"
  if (f ~ /stepPeaks|peakOfStep/) return "limiter_peaks"
  if (f ~ /interleaveLimited/) return "limiter_interleave"
  if (f ~ /PeakLimiter::/) return "limiter_steps"
  if (f ~ /interleaveClamped/) return "interleave"
  if (f ~ /publishReports/) return "reports"
  if (f ~ /Mixer::|DuetAudio_Render|findEngine/) return "render_call"
  return "calls_between_blocks"
}
/^ *[0-9,]+ +\([ 0-9.]+%\) +/ && !/PROGRAM TOTALS/ {
  count = $1
  gsub(",", "", count)
  sum[part($0)] += count
}
END {
  split("voice_kernels gain_stage voice_setup clear centre_sum limiter_peaks limiter_steps limiter_interleave interleave reports render_call calls_between_blocks", parts, " ")
  for (i = 1; i in parts; i++) printf "%s.%s.instructions_per_voice_frame %.3f\n", key, parts[i], sum[parts[i]] / n
}
