// The resampler's inner loops: cubic (Catmull-Rom) interpolation of a run
// of frames that lies wholly inside the sound, so no edge checks are
// needed. Audio thread only.
#pragma once

#include <cstdint>
#include <span>

#include "mixer/gain_stage.h"

namespace duet::audio {

// Each writes `frames` frames starting at the 32.32 `position` into left (and,
// for stereo, right), advancing by `step`. Every frame read, from
// index - 1 to index + 2 of each position, must lie inside `data`. `right`
// is unused for mono. Real-time.
using ResampleKernel = void (*)(const float* data, int64_t position, int64_t step, float* left, float* right,
                                int frames);

void resamplePortableMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resamplePortableStereo(const float* data, int64_t position, int64_t step, float* left, float* right,
                            int frames);

// The same, as fast as this processor allows: AVX-512 (mono; stereo as
// AVX2) or AVX2, with FMA, where the processor has them (chosen once, before
// main), else SSE2 on x86-64, else the portable loops. Real-time.
void resampleFastMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleFastStereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);

// A mono run resampled as by the mono kernel of the same path and added at
// steady gains into both sides of the block: mixLeft[i] += y[i] * gainLeft,
// mixRight[i] += y[i] * gainRight, which is what that kernel followed by
// the gain stage gives (addSteadyMono, gain_stage.h; on a processor with
// FMA each product fused with its sum), to the bit, without storing the
// frames and reading them back. Same contract on the taps. Real-time.
using ResampleAddKernel = void (*)(const float* data, int64_t position, int64_t step, float gainLeft,
                                   float gainRight, float* mixLeft, float* mixRight, int frames);

void resampleAddPortableMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                             float* mixLeft, float* mixRight, int frames);
// The fastest, as resampleFastMono is chosen. Real-time.
void resampleAddFastMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                         float* mixLeft, float* mixRight, int frames);

// One frame interpolated exactly as the fast kernels would: for the frames
// at a sound's edges, which the mixer interpolates itself, so that a frame
// comes out the same whichever code reaches it. Real-time.
float interpolateAsFastKernels(float xm1, float x0, float x1, float x2, float t);

// One way of resampling, for the tests that hold every way this processor
// can run to the portable result.
struct ResamplePath {
  const char* name;
  ResampleKernel mono;
  ResampleKernel stereo;
  ResampleAddKernel monoAdded;
  // The gain stage's loop that monoAdded adds as: each product and its sum
  // rounded apart, or (the paths with FMA) once.
  AddSteadyMonoLoop addsLike;
  // How far a sample may lie from the portable output: 0 for a path that
  // does the portable loop's operations exactly, more for one that fuses
  // multiplies and adds (rounding once where the portable loop rounds twice).
  float maxDeviation;
};

// The paths this build has and this processor can run, portable first.
std::span<const ResamplePath> runnableResamplePaths();

}  // namespace duet::audio
