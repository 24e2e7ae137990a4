// The interpolator every resampling path shares.
#pragma once

#include <cmath>
#include <cstdint>

namespace duet::audio {

// Catmull-Rom through x0 and x1, shaped by their outer neighbours; t in
// [0, 1) is the place between x0 and x1.
inline float catmullRom(float xm1, float x0, float x1, float x2, float t) {
  const float a = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  const float b = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c = 0.5f * (x1 - xm1);
  return ((a * t + b) * t + c) * t + x0;
}

// The same with the Horner steps fused, each rounded once: what the AVX2
// kernels compute, so that where they run (a processor with FMA) every
// frame is computed alike, whichever code reaches it, and a stream sounds
// bit for bit as the same sound decoded whole. The halvings are exact, so
// fusing them changes nothing but the count of instructions. std::fma is
// exact in software too, only slow: use this where the processor has FMA.
inline float catmullRomFused(float xm1, float x0, float x1, float x2, float t) {
  const float a = std::fma(0.5f, x2 - xm1, 1.5f * (x0 - x1));
  const float b = std::fma(-0.5f, x2, (xm1 - 2.5f * x0) + 2.0f * x1);
  const float c = 0.5f * (x1 - xm1);
  return std::fma(std::fma(std::fma(a, t, b), t, c), t, x0);
}

// The top 24 bits of a 32.32 position's fraction: exact in a float, and a
// signed conversion, which is cheap where an unsigned one is not.
inline int fractionBits(int64_t position) { return int(uint32_t(position) >> 8); }
inline constexpr float kFractionScale = 1.0f / 16777216.0f;
inline float fractionOf(int64_t position) { return float(fractionBits(position)) * kFractionScale; }

}  // namespace duet::audio
