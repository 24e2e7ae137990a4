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
// outLeft[i] += in[i] * gainLeft, outRight[i] += in[i] * gainRight. On a
// processor with FMA each product and its sum are rounded once, as the
// mono kernels that add while they resample round them there
// (resampleAddFastMono), so that a frame reaches the block alike whichever
// way it goes (a stream voice comes this way, the same sound decoded whole
// the other); elsewhere a product, then a sum.
void addSteadyMono(const float* in, float* outLeft, float* outRight, int frames, float gainLeft, float gainRight);

// The two ways, for the kernel tests to hold each resampling path to the
// one it matches. The fused one only where processorHasAvx2AndFma().
using AddSteadyMonoLoop = void (*)(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                                   float gainRight);
void addSteadyMonoSeparately(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                             float gainRight);
void addSteadyMonoFused(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                        float gainRight);

// One frame into both sides as addSteadyMono adds it: for the frames at a
// sound's edges, which the mixer interpolates itself. Real-time.
void addGainedAsGainStage(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight);

}  // namespace duet::audio
