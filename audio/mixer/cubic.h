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

// The same polynomial in ten operations, for processors with FMA, where
// the vector kernels use it (catmull_rom_lanes.h) and the mixer's edge
// frames too, so that every frame is computed alike whichever code reaches
// it, and a stream sounds bit for bit as the same sound decoded whole.
// With d = x1 - xm1 and e = x0 - x1 the coefficients are
//   2a = 3e + (x2 - xm1),  -2b = 2a + 2e + d,  2c = d,
// and y = ((2a t - (-2b)) t + 2c) (t / 2) + x0, each product rounded with
// its sum. Fourteen operations become ten (t / 2 is exact), and the result
// is no less exact: over 10^8 random frames, full-scale ones included, its
// worst error against the exact polynomial was 5.8e-7 of full scale, the
// portable loop's 8.9e-7; the two differ from each other by at most
// 1.3e-6. std::fma is exact in software too, only slow: use this where the
// processor has FMA.
inline float catmullRomFused(float xm1, float x0, float x1, float x2, float t) {
  const float d = x1 - xm1;
  const float e = x0 - x1;
  const float twiceA = std::fma(3.0f, e, x2 - xm1);
  const float twiceMinusB = twiceA + std::fma(2.0f, e, d);
  const float y = std::fma(std::fma(twiceA, t, -twiceMinusB), t, d);
  return std::fma(y, 0.5f * t, x0);
}

// The top 24 bits of a 32.32 position's fraction: exact in a float, and a
// signed conversion, which is cheap where an unsigned one is not.
inline int fractionBits(int64_t position) { return int(uint32_t(position) >> 8); }
inline constexpr float kFractionScale = 1.0f / 16777216.0f;
inline float fractionOf(int64_t position) { return float(fractionBits(position)) * kFractionScale; }

}  // namespace duet::audio
