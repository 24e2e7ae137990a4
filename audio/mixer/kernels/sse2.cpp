// Why more than one version. The portable loop is gather-bound: each output frame
// reads four taps at its own index, which no compiler turns into vector
// code without hardware gathers. But a frame's four taps are contiguous,
// so the SSE2 version loads each frame's taps with one unaligned load per
// channel, transposes four frames' taps (4x4) and interpolates four frames
// at once. SSE2 is in every x86-64 processor, so it is the floor there;
// AVX2 with FMA (avx2.cpp) does eight frames at once where the processor
// has it, and AVX-512 (avx512.cpp) sixteen mono frames, chosen once
// (kernel_table.cpp). Elsewhere the portable loop runs.
// The portable and SSE2 paths compute each frame with the same operations
// in the same order, so they give the same output to the bit
// (the build keeps the compiler from fusing multiplies and adds); the FMA
// paths evaluate the same polynomial in fewer, fused steps (cubic.h) and
// stray by a few units in the last place. A test holds each to it.
#include <algorithm>

#include "mixer/cubic.h"
#include "mixer/kernels/kernel_sets.h"
#include "mixer/resample_loop.h"

#if defined(DUET_HAVE_SSE2_KERNELS)

#include <emmintrin.h>

namespace duet::audio {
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
  resamplePortableMono(data, position + int64_t(i) * step, step, left + i, right, frames - i);
}

// One frame's taps of both channels, split into a left row and a right row.
inline void loadStereoTaps(const float* data, int64_t p, __m128& left, __m128& right) {
  const float* x = data + ((p >> 32) - 1) * 2;
  const __m128 first = _mm_loadu_ps(x);       // L-1 R-1 L0 R0
  const __m128 second = _mm_loadu_ps(x + 4);  // L1 R1 L2 R2
  left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
  right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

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
  resampleLoop<2, catmullRom>(data, position + int64_t(i) * step, step, left + i, right + i, frames - i);
}

// For a path without a kernel that adds as it resamples (SSE2's, for
// processors without FMA): its own mono kernel into a small buffer, piece
// by piece, then `add(piece, done, n)`, the gain stage's loop for such
// processors. Where a run is split changes no frame, so the pieces give
// what one call would.
template <ResampleKernel Mono, class Add>
void resampleInPieces(const float* data, int64_t position, int64_t step, int frames, const Add& add) {
  constexpr int kPiece = 64;
  float piece[kPiece];
  for (int done = 0; done < frames; done += kPiece) {
    const int n = std::min(kPiece, frames - done);
    Mono(data, position + int64_t(done) * step, step, piece, nullptr, n);
    add(piece, done, n);
  }
}

template <ResampleKernel Mono>
void resampleThenAdd(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight, float* mixLeft,
                     float* mixRight, int frames) {
  resampleInPieces<Mono>(data, position, step, frames, [&](const float* piece, int done, int n) {
    addSteadyMonoPortable(piece, mixLeft + done, mixRight + done, n, gainLeft, gainRight);
  });
}

// The same for runs at the centre.
template <ResampleKernel Mono>
void resampleThenAddCentre(const float* data, int64_t position, int64_t step, float gain, float* mixCentre,
                           int frames) {
  resampleInPieces<Mono>(data, position, step, frames, [&](const float* piece, int done, int n) {
    addSteadyCentrePortable(piece, mixCentre + done, n, gain);
  });
}

// And at ramping gains, each frame added as addRamped adds it.
template <ResampleKernel Mono>
void resampleThenAddRamped(const float* data, int64_t position, int64_t step, const RampedGains& g, float* mixLeft,
                           float* mixRight, int frames) {
  resampleInPieces<Mono>(data, position, step, frames, [&](const float* piece, int done, int n) {
    for (int i = 0; i < n; ++i) {
      addRampedTo(piece[i], g.left, g.deltaLeft, g.first + done + i + 1, mixLeft + done + i);
      addRampedTo(piece[i], g.right, g.deltaRight, g.first + done + i + 1, mixRight + done + i);
    }
  });
}

// And for stereo runs.
template <ResampleKernel Stereo>
void resampleStereoThenAdd(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                           float* mixLeft, float* mixRight, int frames) {
  constexpr int kPiece = 64;
  float left[kPiece], right[kPiece];
  for (int done = 0; done < frames; done += kPiece) {
    const int n = std::min(kPiece, frames - done);
    Stereo(data, position + int64_t(done) * step, step, left, right, n);
    addSteadyStereoPortable(left, right, mixLeft + done, mixRight + done, n, gainLeft, gainRight);
  }
}

}  // namespace

constinit const MixKernels kSse2Kernels = {
    .set = InstructionSet::Sse2,
    .name = "sse2",
    .resampleMono = resampleSse2Mono,
    .resampleStereo = resampleSse2Stereo,
    .resampleAddMono = resampleThenAdd<resampleSse2Mono>,
    .resampleAddStereo = resampleStereoThenAdd<resampleSse2Stereo>,
    .resampleAddCentre = resampleThenAddCentre<resampleSse2Mono>,
    .resampleAddRamped = resampleThenAddRamped<resampleSse2Mono>,
    .interpolateFrame = catmullRom,
    // The gain stage, the block's loops and the interleave as the portable
    // table has them, which on x86-64 are compiled for SSE2 already.
    .addRamped = addRampedPortable,
    .addSteadyStereo = addSteadyStereoPortable,
    .addSteadyMono = addSteadyMonoPortable,
    .addSteadyCentre = addSteadyCentrePortable,
    .addGainedSample = addGainedSamplePortable,
    .addGainedFrame = addGainedFramePortable,
    .addGainedStereoFrame = addGainedStereoFramePortable,
    .clearBlock = clearBlockPortable,
    .addCentre = addCentrePortable,
    .spreadCentre = spreadCentrePortable,
    .stepPeaks = stepPeaksPortable,
    .holdGains = holdGainsPortable,
    .interleaveClamped = interleaveClampedPortable,
    .interleaveLimited = interleaveLimitedPortable,
    .interleaveSteps = interleaveStepsPortable,
    .maxDeviationFromPortable = 0.0f,
};

}  // namespace duet::audio

#endif
