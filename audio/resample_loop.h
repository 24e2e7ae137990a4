// The resampler's scalar loop, for any interpolator: the portable kernels
// run it with catmullRom, the AVX2 kernels with catmullRomFused for the
// frames that do not fill a vector. Real-time.
#pragma once

#include <cstdint>

#include "cubic.h"

namespace duet::audio {

// Inlined into every caller, so that it is compiled for the caller's
// instruction set (the AVX2 kernels' fused multiply-adds included).
template <int Channels, float (*Interpolate)(float, float, float, float, float)>
[[gnu::always_inline]] inline void resampleLoop(const float* data, int64_t position, int64_t step,
                                                float* __restrict left, float* __restrict right, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int64_t p = position + int64_t(i) * step;
    const float t = fractionOf(p);
    const float* x = data + ((p >> 32) - 1) * Channels;
    left[i] = Interpolate(x[0], x[Channels], x[2 * Channels], x[3 * Channels], t);
    if constexpr (Channels == 2) right[i] = Interpolate(x[1], x[3], x[5], x[7], t);
  }
}

}  // namespace duet::audio
