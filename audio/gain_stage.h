// The gain stage's loops: one channel of a voice's resampled frames added,
// gained, into the block's accumulator. Real-time: plain loops over arrays.
#pragma once

namespace duet::audio {

// out[i] += in[i] * (gain + (i + 1) * delta): a ramp that reaches
// gain + frames * delta on the last frame.
void addRamped(const float* in, float* out, int frames, float gain, float delta);

// out[i] += in[i] * gain.
void addSteady(const float* in, float* out, int frames, float gain);

}  // namespace duet::audio
