// The loops are written once and compiled twice: for the build's baseline
// (SSE2 on x86-64, four lanes) and for AVX2 (eight lanes), which runs where
// the processor has it. The compiler vectorises both; neither reorders a
// frame's operations, so the two give the same output to the bit. The one
// exception is a mono voice at steady gains, which rounds each product with
// its sum where the processor has FMA (see gain_stage.h).
#include "mixer/gain_stage.h"

#include "mixer/kernels/cpu_features.h"
#include "mixer/resample_loop.h"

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

template <bool Fused>
[[gnu::always_inline]] inline void addSteadyMonoLoop(const float* __restrict in, float* __restrict outLeft,
                                                     float* __restrict outRight, int frames, float gainLeft,
                                                     float gainRight) {
  for (int i = 0; i < frames; ++i) addGained<Fused>(in[i], gainLeft, gainRight, outLeft + i, outRight + i);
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

[[gnu::target("avx2,fma")]] void addSteadyMonoAvx2Fused(const float* in, float* outLeft, float* outRight,
                                                        int frames, float gainLeft, float gainRight) {
  addSteadyMonoLoop<true>(in, outLeft, outRight, frames, gainLeft, gainRight);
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

void addSteadyMonoSeparately(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                             float gainRight) {
  addSteadyMonoLoop<false>(in, outLeft, outRight, frames, gainLeft, gainRight);
}

void addSteadyMonoFused(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                        float gainRight) {
#if defined(DUET_HAVE_AVX2_GAIN_STAGE)
  addSteadyMonoAvx2Fused(in, outLeft, outRight, frames, gainLeft, gainRight);
#else
  addSteadyMonoLoop<true>(in, outLeft, outRight, frames, gainLeft, gainRight);
#endif
}

void addSteadyMono(const float* in, float* outLeft, float* outRight, int frames, float gainLeft, float gainRight) {
  if (processorHasAvx2AndFma()) return addSteadyMonoFused(in, outLeft, outRight, frames, gainLeft, gainRight);
  addSteadyMonoSeparately(in, outLeft, outRight, frames, gainLeft, gainRight);
}

void addGainedAsGainStage(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight) {
  if (processorHasAvx2AndFma()) return addGained<true>(y, gainLeft, gainRight, mixLeft, mixRight);
  addGained<false>(y, gainLeft, gainRight, mixLeft, mixRight);
}

}  // namespace duet::audio
