// Why more than one version. The portable loop is gather-bound: each output frame
// reads four taps at its own index, which no compiler turns into vector
// code without hardware gathers. But a frame's four taps are contiguous,
// so the SSE2 version loads each frame's taps with one unaligned load per
// channel, transposes four frames' taps (4x4) and interpolates four frames
// at once. SSE2 is in every x86-64 processor, so it is the floor there;
// AVX2 with FMA (resample_kernels_avx2.cpp) does eight frames at once where
// the processor has it, and AVX-512 (resample_kernels_avx512.cpp) sixteen
// mono frames, chosen once before main. Elsewhere the portable loop runs.
// The portable and SSE2 paths compute each frame with the same operations
// in the same order, so they give the same output to the bit
// (the build keeps the compiler from fusing multiplies and adds); the FMA
// paths evaluate the same polynomial in fewer, fused steps (cubic.h) and
// stray by a few units in the last place. A test holds each to it.
#include "mixer/kernels/resample_kernels.h"

#include <algorithm>

#include "mixer/cubic.h"
#include "mixer/gain_stage.h"
#include "mixer/kernels/cpu_features.h"
#include "mixer/kernels/resample_kernels_x86.h"
#include "mixer/resample_loop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace duet::audio {
namespace {

template <int Channels>
void resamplePortable(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  resampleLoop<Channels, catmullRom>(data, position, step, left, right, frames);
}

// For a path without a kernel that adds as it resamples (SSE2's, for
// processors without FMA): its own mono kernel into a small buffer, then
// the gain stage's loop for such processors. Where a run is split changes
// no frame, so the pieces give what one call would.
template <ResampleKernel Mono>
void resampleThenAdd(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                     float* mixLeft, float* mixRight, int frames) {
  constexpr int kPiece = 64;
  float piece[kPiece];
  for (int done = 0; done < frames; done += kPiece) {
    const int n = std::min(kPiece, frames - done);
    Mono(data, position + int64_t(done) * step, step, piece, nullptr, n);
    addSteadyMonoSeparately(piece, mixLeft + done, mixRight + done, n, gainLeft, gainRight);
  }
}

}  // namespace

#if defined(__SSE2__)
namespace {

// Catmull-Rom on four frames at once: xm1..x2 hold the four taps of
// frames 0..3 lane by lane.
inline __m128 catmullRom4(__m128 xm1, __m128 x0, __m128 x1, __m128 x2, __m128 t) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 a = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(x2, xm1)), _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(x0, x1)));
  const __m128 b = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(xm1, _mm_mul_ps(_mm_set1_ps(2.5f), x0)), _mm_add_ps(x1, x1)),
                              _mm_mul_ps(half, x2));
  const __m128 c = _mm_mul_ps(half, _mm_sub_ps(x1, xm1));
  __m128 y = _mm_add_ps(_mm_mul_ps(a, t), b);
  y = _mm_add_ps(_mm_mul_ps(y, t), c);
  return _mm_add_ps(_mm_mul_ps(y, t), x0);
}

// The fractions of four successive positions, as floats in [0, 1).
inline __m128 fractions4(int64_t p0, int64_t step) {
  const __m128i bits = _mm_setr_epi32(fractionBits(p0), fractionBits(p0 + step), fractionBits(p0 + 2 * step),
                                      fractionBits(p0 + 3 * step));
  return _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(kFractionScale));
}

}  // namespace

void resampleSse2Mono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    const int64_t p = position + int64_t(i) * step;
    // Row j: the taps idx-1 .. idx+2 of frame j; transposed, tap k of frames 0..3.
    __m128 xm1 = _mm_loadu_ps(data + (p >> 32) - 1);
    __m128 x0 = _mm_loadu_ps(data + ((p + step) >> 32) - 1);
    __m128 x1 = _mm_loadu_ps(data + ((p + 2 * step) >> 32) - 1);
    __m128 x2 = _mm_loadu_ps(data + ((p + 3 * step) >> 32) - 1);
    _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);
    _mm_storeu_ps(left + i, catmullRom4(xm1, x0, x1, x2, fractions4(p, step)));
  }
  resamplePortable<1>(data, position + int64_t(i) * step, step, left + i, right, frames - i);
}

namespace {

// One frame's taps of both channels, split into a left row and a right row.
inline void loadStereoTaps(const float* data, int64_t p, __m128& left, __m128& right) {
  const float* x = data + ((p >> 32) - 1) * 2;
  const __m128 first = _mm_loadu_ps(x);      // L-1 R-1 L0 R0
  const __m128 second = _mm_loadu_ps(x + 4);  // L1 R1 L2 R2
  left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
  right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

}  // namespace

void resampleSse2Stereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    const int64_t p = position + int64_t(i) * step;
    __m128 l0, l1, l2, l3, r0, r1, r2, r3;
    loadStereoTaps(data, p, l0, r0);
    loadStereoTaps(data, p + step, l1, r1);
    loadStereoTaps(data, p + 2 * step, l2, r2);
    loadStereoTaps(data, p + 3 * step, l3, r3);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const __m128 t = fractions4(p, step);
    _mm_storeu_ps(left + i, catmullRom4(l0, l1, l2, l3, t));
    _mm_storeu_ps(right + i, catmullRom4(r0, r1, r2, r3, t));
  }
  resamplePortable<2>(data, position + int64_t(i) * step, step, left + i, right + i, frames - i);
}

#endif

void resamplePortableMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  resamplePortable<1>(data, position, step, left, right, frames);
}

void resamplePortableStereo(const float* data, int64_t position, int64_t step, float* left, float* right,
                            int frames) {
  resamplePortable<2>(data, position, step, left, right, frames);
}

void resampleAddPortableMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                             float* mixLeft, float* mixRight, int frames) {
  resampleAddLoop<catmullRom, false>(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
}

namespace {

constexpr ResamplePath kPaths[] = {
    {"portable", resamplePortableMono, resamplePortableStereo, resampleAddPortableMono, addSteadyMonoSeparately, 0.0f},
#if defined(__SSE2__)
    {"sse2", resampleSse2Mono, resampleSse2Stereo, resampleThenAdd<resampleSse2Mono>, addSteadyMonoSeparately, 0.0f},
#endif
#if defined(DUET_HAVE_AVX2_KERNELS)
    // catmullRomFused against catmullRom, measured: 1.3e-6 at most over
    // 10^8 random frames, full-scale ones included; the bound allows for
    // more than the worst seen.
    {"avx2-fma", resampleAvx2Mono, resampleAvx2Stereo, resampleAddAvx2Mono, addSteadyMonoFused, 2e-6f},
    // Mono only: its stereo is AVX2's. The same frames as AVX2's to the bit.
    {"avx512-fma", resampleAvx512Mono, resampleAvx2Stereo, resampleAddAvx512Mono, addSteadyMonoFused, 2e-6f},
#endif
};
constexpr size_t kPathCount = sizeof(kPaths) / sizeof(kPaths[0]);

// The paths run from slowest to fastest; AVX2's and AVX-512's only run
// where the processor has them.
size_t runnablePathCount() {
#if defined(DUET_HAVE_AVX2_KERNELS)
  if (!processorHasAvx2AndFma()) return kPathCount - 2;
  if (!processorHasAvx512()) return kPathCount - 1;
#endif
  return kPathCount;
}

}  // namespace

std::span<const ResamplePath> runnableResamplePaths() { return {kPaths, runnablePathCount()}; }

float interpolateAsFastKernels(float xm1, float x0, float x1, float x2, float t) {
#if defined(DUET_HAVE_AVX2_KERNELS)
  if (processorHasAvx2AndFma()) return catmullRomAvx2(xm1, x0, x1, x2, t);
#endif
  return catmullRom(xm1, x0, x1, x2, t);
}

void resampleFastMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
#if defined(DUET_HAVE_AVX2_KERNELS)
  if (processorHasAvx512()) return resampleAvx512Mono(data, position, step, left, right, frames);
  if (processorHasAvx2AndFma()) return resampleAvx2Mono(data, position, step, left, right, frames);
#endif
#if defined(__SSE2__)
  resampleSse2Mono(data, position, step, left, right, frames);
#else
  resamplePortable<1>(data, position, step, left, right, frames);
#endif
}

void resampleFastStereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
#if defined(DUET_HAVE_AVX2_KERNELS)
  if (processorHasAvx2AndFma()) return resampleAvx2Stereo(data, position, step, left, right, frames);
#endif
#if defined(__SSE2__)
  resampleSse2Stereo(data, position, step, left, right, frames);
#else
  resamplePortable<2>(data, position, step, left, right, frames);
#endif
}

void resampleAddFastMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                         float* mixLeft, float* mixRight, int frames) {
#if defined(DUET_HAVE_AVX2_KERNELS)
  if (processorHasAvx512())
    return resampleAddAvx512Mono(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
  if (processorHasAvx2AndFma())
    return resampleAddAvx2Mono(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
#endif
#if defined(__SSE2__)
  resampleThenAdd<resampleSse2Mono>(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
#else
  resampleAddPortableMono(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
#endif
}

}  // namespace duet::audio
