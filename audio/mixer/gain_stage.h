// The gain stage's loops and the block's clamped interleave, written once
// and compiled for each instruction set by the kernel files (kernels/),
// whose tables the mixer calls them through (mix_kernels.h says what each
// does). The compiler vectorises them; none reorders a frame's operations,
// so every set gives the same output to the bit, except a voice at steady
// gains, which rounds each product with its sum where the processor has
// FMA. Real-time.
#pragma once

#include <algorithm>

#include "mixer/resample_loop.h"

namespace duet::audio {

[[gnu::always_inline]] inline void addRampedLoop(const float* __restrict in, float* __restrict out, int frames,
                                                 float gain, float delta) {
  for (int i = 0; i < frames; ++i) out[i] += in[i] * (gain + float(i + 1) * delta);
}

template <bool Fused>
[[gnu::always_inline]] inline void addSteadyStereoLoop(const float* __restrict inLeft, const float* __restrict inRight,
                                                       float* __restrict outLeft, float* __restrict outRight,
                                                       int frames, float gainLeft, float gainRight) {
  for (int i = 0; i < frames; ++i) {
    addGainedTo<Fused>(inLeft[i], gainLeft, outLeft + i);
    addGainedTo<Fused>(inRight[i], gainRight, outRight + i);
  }
}

template <bool Fused>
[[gnu::always_inline]] inline void addSteadyMonoLoop(const float* __restrict in, float* __restrict outLeft,
                                                     float* __restrict outRight, int frames, float gainLeft,
                                                     float gainRight) {
  for (int i = 0; i < frames; ++i) addGained<Fused>(in[i], gainLeft, gainRight, outLeft + i, outRight + i);
}

template <bool Fused>
[[gnu::always_inline]] inline void addSteadyCentreLoop(const float* __restrict in, float* __restrict out, int frames,
                                                       float gain) {
  for (int i = 0; i < frames; ++i) addGainedTo<Fused>(in[i], gain, out + i);
}

[[gnu::always_inline]] inline void interleaveClampedLoop(const float* __restrict left, const float* __restrict right,
                                                         float* __restrict out, int frames) {
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = std::clamp(left[i], -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(right[i], -1.0f, 1.0f);
  }
}

}  // namespace duet::audio
