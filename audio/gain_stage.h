// The gain stage's loops: one channel of a voice's resampled frames added,
// gained, into the block's accumulator. Real-time: plain loops over arrays.
#pragma once

namespace duet::audio {

// out[i] += in[i] * (gain + (i + 1) * delta): a ramp that reaches
// gain + frames * delta on the last frame.
void addRamped(const float* in, float* out, int frames, float gain, float delta);

// out[i] += in[i] * gain.
void addSteady(const float* in, float* out, int frames, float gain);

// A mono voice into both sides at once, reading each frame once:
// outLeft[i] += in[i] * gainLeft, outRight[i] += in[i] * gainRight.
void addSteadyMono(const float* in, float* outLeft, float* outRight, int frames, float gainLeft, float gainRight);

}  // namespace duet::audio
