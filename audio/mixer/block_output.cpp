// Written once and compiled twice, for the build's baseline and for AVX2,
// as the gain stage is (gain_stage.cpp): a clamp and an interleave give
// the same output either way.
#include "mixer/block_output.h"

#include <algorithm>

#include "mixer/kernels/cpu_features.h"

namespace duet::audio {
namespace {

[[gnu::always_inline]] inline void interleaveClampedLoop(const float* __restrict left, const float* __restrict right,
                                                         float* __restrict out, int frames) {
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = std::clamp(left[i], -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(right[i], -1.0f, 1.0f);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DUET_HAVE_AVX2_BLOCK_OUTPUT 1
[[gnu::target("avx2")]] void interleaveClampedAvx2(const float* left, const float* right, float* out, int frames) {
  interleaveClampedLoop(left, right, out, frames);
}
#endif

}  // namespace

void interleaveClamped(const float* left, const float* right, float* out, int frames) {
#if defined(DUET_HAVE_AVX2_BLOCK_OUTPUT)
  if (processorHasAvx2AndFma()) return interleaveClampedAvx2(left, right, out, frames);
#endif
  interleaveClampedLoop(left, right, out, frames);
}

}  // namespace duet::audio
