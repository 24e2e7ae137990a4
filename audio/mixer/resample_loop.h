// The resampler's scalar loops, for any interpolator: the portable kernels
// run them with catmullRom, the vector kernels with catmullRomFused for the
// frames that do not fill a vector. Real-time.
#pragma once

#include <cstdint>

#include "mixer/cubic.h"

namespace duet::audio {

using Interpolator = float (*)(float, float, float, float, float);

// One channel of the frame at the 32.32 position p.
template <int Channels, Interpolator Interpolate>
[[gnu::always_inline]] inline float interpolateFrame(const float* data, int64_t p, int channel) {
  const float* x = data + ((p >> 32) - 1) * Channels + channel;
  return Interpolate(x[0], x[Channels], x[2 * Channels], x[3 * Channels], fractionOf(p));
}

// Inlined into every caller, so that it is compiled for the caller's
// instruction set (the vector kernels' fused multiply-adds included).
template <int Channels, Interpolator Interpolate>
[[gnu::always_inline]] inline void resampleLoop(const float* data, int64_t position, int64_t step,
                                                float* __restrict left, float* __restrict right, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int64_t p = position + int64_t(i) * step;
    left[i] = interpolateFrame<Channels, Interpolate>(data, p, 0);
    if constexpr (Channels == 2) right[i] = interpolateFrame<Channels, Interpolate>(data, p, 1);
  }
}

// A sample into one side of the block at a steady gain, as the gain stage
// adds it (gain_stage.h): a product, then a sum, each rounded; or, Fused,
// the product and its sum rounded once (std::fma, which is exact anywhere
// but fast only where the processor has FMA).
template <bool Fused>
[[gnu::always_inline]] inline void addGainedTo(float y, float gain, float* mix) {
  if constexpr (Fused)
    *mix = std::fma(y, gain, *mix);
  else
    *mix += y * gain;
}

// A mono frame into both sides of the block at steady gains, likewise.
template <bool Fused>
[[gnu::always_inline]] inline void addGained(float y, float gainLeft, float gainRight, float* mixLeft,
                                             float* mixRight) {
  addGainedTo<Fused>(y, gainLeft, mixLeft);
  addGainedTo<Fused>(y, gainRight, mixRight);
}

// resampleLoop<1> with each frame added into the block as addGained does.
template <Interpolator Interpolate, bool Fused>
[[gnu::always_inline]] inline void resampleAddLoop(const float* data, int64_t position, int64_t step, float gainLeft,
                                                   float gainRight, float* __restrict mixLeft,
                                                   float* __restrict mixRight, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float y = interpolateFrame<1, Interpolate>(data, position + int64_t(i) * step, 0);
    addGained<Fused>(y, gainLeft, gainRight, mixLeft + i, mixRight + i);
  }
}

// resampleLoop<1> with each frame added into one accumulator (the block's
// centre) as addGainedTo does.
template <Interpolator Interpolate, bool Fused>
[[gnu::always_inline]] inline void resampleAddCentreLoop(const float* data, int64_t position, int64_t step, float gain,
                                                         float* __restrict mix, int frames) {
  for (int i = 0; i < frames; ++i)
    addGainedTo<Fused>(interpolateFrame<1, Interpolate>(data, position + int64_t(i) * step, 0), gain, mix + i);
}

// One resampled sample into one side at a ramping gain, as the gain
// stage's addRamped adds it.
[[gnu::always_inline]] inline void addRampedTo(float y, float gain, float delta, int number, float* mix) {
  *mix += y * (gain + float(number) * delta);
}

// resampleLoop<1> with each frame added into both sides at ramping gains,
// as addRamped adds it on each side.
template <Interpolator Interpolate, class Gains>
[[gnu::always_inline]] inline void resampleAddRampedLoop(const float* data, int64_t position, int64_t step,
                                                         const Gains& g, float* __restrict mixLeft,
                                                         float* __restrict mixRight, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float y = interpolateFrame<1, Interpolate>(data, position + int64_t(i) * step, 0);
    addRampedTo(y, g.left, g.deltaLeft, g.first + i + 1, mixLeft + i);
    addRampedTo(y, g.right, g.deltaRight, g.first + i + 1, mixRight + i);
  }
}

// resampleLoop<2> with each channel added into its side of the block as
// addGainedTo adds it.
template <Interpolator Interpolate, bool Fused>
[[gnu::always_inline]] inline void resampleAddStereoLoop(const float* data, int64_t position, int64_t step,
                                                         float gainLeft, float gainRight, float* __restrict mixLeft,
                                                         float* __restrict mixRight, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int64_t p = position + int64_t(i) * step;
    addGainedTo<Fused>(interpolateFrame<2, Interpolate>(data, p, 0), gainLeft, mixLeft + i);
    addGainedTo<Fused>(interpolateFrame<2, Interpolate>(data, p, 1), gainRight, mixRight + i);
  }
}

}  // namespace duet::audio
