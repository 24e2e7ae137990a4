// The loops are written once and compiled twice: for the build's baseline
// (SSE2 on x86-64, four lanes) and for AVX2 (eight lanes), which runs where
// the processor has it. The compiler vectorises both; neither reorders a
// frame's operations, so the two give the same output to the bit.
#include "gain_stage.h"

#include "cpu_features.h"

namespace duet::audio {
namespace {

[[gnu::always_inline]] inline void addRampedLoop(const float* __restrict in, float* __restrict out, int frames,
                                                 float gain, float delta) {
  for (int i = 0; i < frames; ++i) out[i] += in[i] * (gain + float(i + 1) * delta);
}

[[gnu::always_inline]] inline void addSteadyLoop(const float* __restrict in, float* __restrict out, int frames,
                                                 float gain) {
  for (int i = 0; i < frames; ++i) out[i] += in[i] * gain;
}

[[gnu::always_inline]] inline void addSteadyMonoLoop(const float* __restrict in, float* __restrict outLeft,
                                                     float* __restrict outRight, int frames, float gainLeft,
                                                     float gainRight) {
  for (int i = 0; i < frames; ++i) {
    outLeft[i] += in[i] * gainLeft;
    outRight[i] += in[i] * gainRight;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DUET_HAVE_AVX2_GAIN_STAGE 1
// AVX2 without FMA, so these match the baseline loops to the bit (the
// build does not fuse multiplies and adds on its own either).
[[gnu::target("avx2")]] void addRampedAvx2(const float* in, float* out, int frames, float gain, float delta) {
  addRampedLoop(in, out, frames, gain, delta);
}

[[gnu::target("avx2")]] void addSteadyAvx2(const float* in, float* out, int frames, float gain) {
  addSteadyLoop(in, out, frames, gain);
}

[[gnu::target("avx2")]] void addSteadyMonoAvx2(const float* in, float* outLeft, float* outRight, int frames,
                                               float gainLeft, float gainRight) {
  addSteadyMonoLoop(in, outLeft, outRight, frames, gainLeft, gainRight);
}
#endif

}  // namespace

void addRamped(const float* in, float* out, int frames, float gain, float delta) {
#if defined(DUET_HAVE_AVX2_GAIN_STAGE)
  if (processorHasAvx2AndFma()) return addRampedAvx2(in, out, frames, gain, delta);
#endif
  addRampedLoop(in, out, frames, gain, delta);
}

void addSteady(const float* in, float* out, int frames, float gain) {
#if defined(DUET_HAVE_AVX2_GAIN_STAGE)
  if (processorHasAvx2AndFma()) return addSteadyAvx2(in, out, frames, gain);
#endif
  addSteadyLoop(in, out, frames, gain);
}

void addSteadyMono(const float* in, float* outLeft, float* outRight, int frames, float gainLeft, float gainRight) {
#if defined(DUET_HAVE_AVX2_GAIN_STAGE)
  if (processorHasAvx2AndFma()) return addSteadyMonoAvx2(in, outLeft, outRight, frames, gainLeft, gainRight);
#endif
  addSteadyMonoLoop(in, outLeft, outRight, frames, gainLeft, gainRight);
}

}  // namespace duet::audio
