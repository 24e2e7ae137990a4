// Sixteen mono frames at once with AVX-512. Where the AVX2 kernel fetches
// each frame's four taps on its own (a scalar index, a load and its share
// of a transpose a frame), this one loads the 32 source frames that sixteen
// output frames read as two registers, and picks one tap of all sixteen
// frames out of that window with one two-register permute (vpermt2ps):
// four permutes a group, no transpose, no scalar index but the first.
// That holds while sixteen frames' taps fit in 32 source frames, which is
// a step of at most 28/15 (about 1.87 source frames an output frame; a
// 44.1 kHz sound at twice its speed on a 48 kHz device steps 1.84). Faster
// and backward runs go to the AVX2 kernel.
//
// Each frame's offset in the window (its index less the first frame's)
// comes from the fractions, which step as a vector (GroupLanes): a compare
// and masked adds a group, no scalar index but the first.
//
// The arithmetic is the AVX2 kernels' (catmull_rom_lanes.h, FMA in the same
// places; see avx2.cpp for that trade-off), so the two give
// the same frames to the bit, and the mixer's edge frames (catmullRomFused)
// agree with both: which of them reaches a frame never matters.
//
// A run's last groups load only the source frames the run reads and write
// only its frames, under masks (masked-off lanes are neither read nor
// written, and cannot fault), so there is no scalar tail.
//
// Compiled function by function for AVX-512, as the AVX2 file is and for
// the same reason.
#include "mixer/kernels/kernel_sets.h"

#if defined(DUET_HAVE_X86_64_KERNELS)

#include <immintrin.h>

// The shared templates are compiled for no instruction set and are inlined
// into this file's kernels. GCC inlines them so as they are; clang first
// refuses a vector passed by value to a function without the instruction
// set, so for clang they take this file's set here.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx2,fma"))), apply_to = function)
#endif
#include "mixer/kernels/catmull_rom_lanes.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include "mixer/block_loops.h"
#include "mixer/cubic.h"
#include "mixer/gain_stage.h"

// GCC 12's AVX-512 headers fill the unused source of an unmasked operation
// with a deliberately undefined register and then warn that it may be
// used uninitialized; it is not used.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define DUET_AVX512 __attribute__((target("avx512f,avx512dq,avx2,fma")))

namespace duet::audio {
namespace {

constexpr int kLanes = 16;
// Source frames in the two registers a group's taps come from.
constexpr int kWindow = 2 * kLanes;

// True when the taps of any sixteen successive frames lie in the window
// that starts at the first one's index - 1: the last frame's offset, at
// most (2^32 - 1 + 15 * step) >> 32, plus its three further taps, inside
// the window.
bool fitsTheWindow(int64_t step) {
  return step >= 0 && ((int64_t(0xFFFFFFFF) + (kLanes - 1) * step) >> 32) + 3 < kWindow;
}

// The operations of sixteen lanes, for catmull_rom_lanes.h.
struct Avx512Lanes {
  using Vector = __m512;
  DUET_AVX512 static __m512 set1(float x) { return _mm512_set1_ps(x); }
  DUET_AVX512 static __m512 add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
  DUET_AVX512 static __m512 sub(__m512 a, __m512 b) { return _mm512_sub_ps(a, b); }
  DUET_AVX512 static __m512 mul(__m512 a, __m512 b) { return _mm512_mul_ps(a, b); }
  DUET_AVX512 static __m512 fmadd(__m512 a, __m512 b, __m512 c) { return _mm512_fmadd_ps(a, b, c); }
  DUET_AVX512 static __m512 fmsub(__m512 a, __m512 b, __m512 c) { return _mm512_fmsub_ps(a, b, c); }
  DUET_AVX512 static __m512 loadu(const float* p) { return _mm512_loadu_ps(p); }
  DUET_AVX512 static void storeu(float* p, __m512 v) { _mm512_storeu_ps(p, v); }
};

// As fractionOf(), lane by lane, from the low 32 bits of the positions.
DUET_AVX512 inline __m512 fractionsOf(__m512i lanes) {
  return _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(lanes, 8)), _mm512_set1_ps(kFractionScale));
}

// The first n of sixteen lanes.
inline __mmask16 firstLanes(int64_t n) {
  if (n <= 0) return 0;
  return n >= kLanes ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
}

// A group's sixteen frames, lane k for frame k: their fractions (the low
// 32 bits of their positions) and where each lies in the group's window
// (its index less the first frame's). Lane k's position is the first
// frame's plus k * step; with k * step = high_k * 2^32 + low_k, its fraction
// is the first frame's fraction plus low_k, wrapping in 32 bits as a 32.32
// position's fraction does, and its offset is high_k, plus one where that
// sum wrapped, which is where the fraction came out below low_k (a sum
// that carries is less than either term). So a group's offsets cost a
// compare with a constant and a blend of two constants a tap (no copy for
// a masked add to merge into), and the fractions step from group to group
// as vectors, one add a group: no group waits on the scalar position but
// for its loads. (Each of these operations saved took 2-3 % off the
// one-window mono loop on a Zen 5; with no carry at all, timing only, it
// ran 15 % faster.)
class GroupLanes {
 public:
  DUET_AVX512 GroupLanes(int64_t position, int64_t step)
      : GroupLanes(position, step, _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7),
                   _mm512_setr_epi64(8, 9, 10, 11, 12, 13, 14, 15), kLanes) {}
  // The same for groups of `groupFrames` frames whose lane j holds frame
  // k_j: the k of lanes 0..7 in firstNumbers, of lanes 8..15 in
  // lastNumbers (a stereo kernel's lanes hold a frame's two sides, k_j =
  // j / 2, eight frames a group).
  DUET_AVX512 GroupLanes(int64_t position, int64_t step, __m512i firstNumbers, __m512i lastNumbers, int groupFrames) {
    // k * step in 64-bit lanes, split into halves.
    const __m512i firstEight = _mm512_mullo_epi64(_mm512_set1_epi64(step), firstNumbers);
    const __m512i lastEight = _mm512_mullo_epi64(_mm512_set1_epi64(step), lastNumbers);
    const __m512i lowHalves = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i highHalves = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    stepHigh_ = _mm512_permutex2var_epi32(firstEight, highHalves, lastEight);
    stepLow_ = _mm512_permutex2var_epi32(firstEight, lowHalves, lastEight);
    fractions_ = _mm512_add_epi32(_mm512_set1_epi32(int32_t(position)), stepLow_);
    groupStep_ = _mm512_set1_epi32(int32_t(groupFrames * step));
  }

  DUET_AVX512 __m512i fractionBits() const { return fractions_; }
  // The lanes whose fraction wrapped past the first frame's.
  DUET_AVX512 __mmask16 wrapped() const { return _mm512_cmplt_epu32_mask(fractions_, stepLow_); }
  // Where tap `tap` (0 for index - 1 .. 3 for index + 2) of each frame lies
  // in the window.
  DUET_AVX512 __m512i offsets(__mmask16 wrapped, int tap) const {
    const __m512i base = _mm512_add_epi32(stepHigh_, _mm512_set1_epi32(tap));
    return _mm512_mask_blend_epi32(wrapped, base, _mm512_add_epi32(base, _mm512_set1_epi32(1)));
  }
  DUET_AVX512 void advance() { fractions_ = _mm512_add_epi32(fractions_, groupStep_); }

 private:
  __m512i stepHigh_;   // high_k
  __m512i stepLow_;    // low_k
  __m512i fractions_;  // each frame's
  __m512i groupStep_;  // the low 32 bits of 16 * step, in every lane
};

// Sixteen frames from the window low:high, which starts at the first
// frame's index - 1.
DUET_AVX512 inline __m512 interpolateSixteen(__m512 low, __m512 high, const GroupLanes& lanes) {
  const __mmask16 wrapped = lanes.wrapped();
  const __m512 xm1 = _mm512_permutex2var_ps(low, lanes.offsets(wrapped, 0), high);
  const __m512 x0 = _mm512_permutex2var_ps(low, lanes.offsets(wrapped, 1), high);
  const __m512 x1 = _mm512_permutex2var_ps(low, lanes.offsets(wrapped, 2), high);
  const __m512 x2 = _mm512_permutex2var_ps(low, lanes.offsets(wrapped, 3), high);
  return catmullRomLanes<Avx512Lanes>(xm1, x0, x1, x2, fractionsOf(lanes.fractionBits()));
}

// Where a kernel puts each group of sixteen frames y, the first at i: all
// sixteen, or (with a mask) the first few.
struct StoreSixteen {
  float* left;
  DUET_AVX512 void operator()(__m512 y, int i) const { _mm512_storeu_ps(left + i, y); }
  DUET_AVX512 void operator()(__m512 y, int i, __mmask16 lanes) const { _mm512_mask_storeu_ps(left + i, lanes, y); }
};

// Added into the block at steady gains: AddLanesGained, and the same
// with masked loads and stores for the first few frames only.
struct AddSixteenGained : AddLanesGained<Avx512Lanes> {
  using AddLanesGained<Avx512Lanes>::operator();
  DUET_AVX512 void operator()(__m512 y, int i, __mmask16 lanes) const {
    const __m512 left = _mm512_fmadd_ps(y, gainLeft, _mm512_maskz_loadu_ps(lanes, mixLeft + i));
    const __m512 right = _mm512_fmadd_ps(y, gainRight, _mm512_maskz_loadu_ps(lanes, mixRight + i));
    _mm512_mask_storeu_ps(mixLeft + i, lanes, left);
    _mm512_mask_storeu_ps(mixRight + i, lanes, right);
  }
};

// Or into the centre accumulator alone, likewise.
struct AddSixteenCentre : AddLanesCentre<Avx512Lanes> {
  using AddLanesCentre<Avx512Lanes>::operator();
  DUET_AVX512 void operator()(__m512 y, int i, __mmask16 lanes) const {
    _mm512_mask_storeu_ps(mix + i, lanes, _mm512_fmadd_ps(y, gain, _mm512_maskz_loadu_ps(lanes, mix + i)));
  }
};

// Or into both sides at ramping gains, as the AVX2 table's
// resampleAddRamped adds them (no FMA; the frames' numbers counted as
// floats, exact).
struct AddSixteenRamped {
  __m512 left, deltaLeft, right, deltaRight, numbers;  // numbers: first + 1 + lane
  float* mixLeft;
  float* mixRight;
  DUET_AVX512 void add(__m512 y, int i, __mmask16 lanes) const {
    const __m512 number = _mm512_add_ps(numbers, _mm512_set1_ps(float(i)));
    const __m512 gainLeft = _mm512_add_ps(left, _mm512_mul_ps(number, deltaLeft));
    const __m512 gainRight = _mm512_add_ps(right, _mm512_mul_ps(number, deltaRight));
    _mm512_mask_storeu_ps(mixLeft + i, lanes,
                          _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, mixLeft + i), _mm512_mul_ps(y, gainLeft)));
    _mm512_mask_storeu_ps(mixRight + i, lanes,
                          _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, mixRight + i), _mm512_mul_ps(y, gainRight)));
  }
  DUET_AVX512 void operator()(__m512 y, int i) const { add(y, i, __mmask16(0xFFFF)); }
  DUET_AVX512 void operator()(__m512 y, int i, __mmask16 lanes) const { add(y, i, lanes); }
};

// The run's frames, sixteen at a time, to `put`. Needs frames > 0 and a
// step that fitsTheWindow().
template <class Put>
DUET_AVX512 inline void resampleSixteens(const float* data, int64_t position, int64_t step, int frames,
                                         const Put& put) {
  // The last source frame the run may read.
  const int64_t lastTap = ((position + int64_t(frames - 1) * step) >> 32) + 2;
  GroupLanes lanes(position, step);
  int64_t p = position;
  int i = 0;
  // At most one source frame an output frame, tap t of the sixteen frames
  // lies in the sixteen from the first one's index - 1 + t, at the same
  // offsets for every tap: one single-source permute a tap, of a window
  // loaded at t, while those windows lie within what the run reads.
  if (step <= (int64_t(1) << 32)) {
    // Each group's offsets found a group ahead: its permutes then wait on
    // its loads alone, not on the compare and blend too (7 % faster on a
    // Zen 5; the fractions' conversion so too ran slower).
    __m512i nextOffsets = lanes.offsets(lanes.wrapped(), 0);
    for (; i + kLanes <= frames && (p >> 32) + kLanes + 1 <= lastTap; i += kLanes, p += kLanes * step) {
      const float* window = data + (p >> 32) - 1;
      const __m512i offsets = nextOffsets;
      const __m512 fractions = fractionsOf(lanes.fractionBits());
      lanes.advance();
      nextOffsets = lanes.offsets(lanes.wrapped(), 0);
      const __m512 xm1 = _mm512_permutexvar_ps(offsets, _mm512_loadu_ps(window));
      const __m512 x0 = _mm512_permutexvar_ps(offsets, _mm512_loadu_ps(window + 1));
      const __m512 x1 = _mm512_permutexvar_ps(offsets, _mm512_loadu_ps(window + 2));
      const __m512 x2 = _mm512_permutexvar_ps(offsets, _mm512_loadu_ps(window + 3));
      put(catmullRomLanes<Avx512Lanes>(xm1, x0, x1, x2, fractions), i);
    }
  } else {
    // Faster, the same with windows of thirty-two: one two-register
    // permute a tap, again at the same offsets for every tap (where the
    // window from the first frame's index - 1 would need an offset a tap).
    for (; i + kLanes <= frames && (p >> 32) + kWindow + 1 <= lastTap; i += kLanes, p += kLanes * step) {
      const float* window = data + (p >> 32) - 1;
      const __m512i offsets = lanes.offsets(lanes.wrapped(), 0);
      __m512 x[4];
      for (int t = 0; t < 4; ++t)
        x[t] = _mm512_permutex2var_ps(_mm512_loadu_ps(window + t), offsets, _mm512_loadu_ps(window + t + kLanes));
      put(catmullRomLanes<Avx512Lanes>(x[0], x[1], x[2], x[3], fractionsOf(lanes.fractionBits())), i);
      lanes.advance();
    }
  }
  // Groups whose whole window lies within what the run reads.
  for (; i + kLanes <= frames && (p >> 32) + (kWindow - 2) <= lastTap; i += kLanes, p += kLanes * step) {
    const float* window = data + (p >> 32) - 1;
    put(interpolateSixteen(_mm512_loadu_ps(window), _mm512_loadu_ps(window + kLanes), lanes), i);
    lanes.advance();
  }
  // The rest: windows cut at the last tap, groups cut at the last frame.
  for (; i < frames; i += kLanes, p += kLanes * step) {
    const int64_t first = (p >> 32) - 1;
    const float* window = data + first;
    const __m512 low = _mm512_maskz_loadu_ps(firstLanes(lastTap - first + 1), window);
    const __m512 high = _mm512_maskz_loadu_ps(firstLanes(lastTap - first + 1 - kLanes), window + kLanes);
    put(interpolateSixteen(low, high, lanes), i, firstLanes(frames - i));
    lanes.advance();
  }
}

DUET_AVX512 void resampleAvx512Mono(const float* data, int64_t position, int64_t step, float* left, float* right,
                                    int frames) {
  if (!fitsTheWindow(step)) return resampleAvx2Mono(data, position, step, left, right, frames);
  if (frames > 0) resampleSixteens(data, position, step, frames, StoreSixteen{left});
}

DUET_AVX512 void resampleAddAvx512Mono(const float* data, int64_t position, int64_t step, float gainLeft,
                                       float gainRight, float* mixLeft, float* mixRight, int frames) {
  if (!fitsTheWindow(step))
    return resampleAddAvx2Mono(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
  const AddSixteenGained add{{_mm512_set1_ps(gainLeft), _mm512_set1_ps(gainRight), mixLeft, mixRight}};
  if (frames > 0) resampleSixteens(data, position, step, frames, add);
}

DUET_AVX512 void resampleAddAvx512Ramped(const float* data, int64_t position, int64_t step, const RampedGains& g,
                                         float* mixLeft, float* mixRight, int frames) {
  if (!fitsTheWindow(step)) return resampleAddAvx2Ramped(data, position, step, g, mixLeft, mixRight, frames);
  const AddSixteenRamped add{_mm512_set1_ps(g.left),
                             _mm512_set1_ps(g.deltaLeft),
                             _mm512_set1_ps(g.right),
                             _mm512_set1_ps(g.deltaRight),
                             _mm512_add_ps(_mm512_set1_ps(float(g.first + 1)),
                                           _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
                             mixLeft,
                             mixRight};
  if (frames > 0) resampleSixteens(data, position, step, frames, add);
}

DUET_AVX512 void resampleAddAvx512Centre(const float* data, int64_t position, int64_t step, float gain,
                                         float* mixCentre, int frames) {
  if (!fitsTheWindow(step)) return resampleAddAvx2Centre(data, position, step, gain, mixCentre, frames);
  const AddSixteenCentre add{{_mm512_set1_ps(gain), mixCentre}};
  if (frames > 0) resampleSixteens(data, position, step, frames, add);
}

// A stereo run at up to one source frame an output frame, sixteen frames
// at a time: tap t of the sixteen frames lies in the sixteen stereo frames
// (two registers) from the first one's index - 1 + t, each frame's left at
// twice its offset and its right one after, so each tap of each side is
// one two-register permute of the window loaded at t. Each lane computes
// what catmullRomFused gives for its sample and adds it as the AVX2 stereo
// kernel does: the same frames, to the bit.
//
// Faster, a register holds eight frames, each frame's two sides side by
// side (lanes 2k and 2k + 1 for frame k), and two such groups make sixteen
// frames, split into the block's left and right rows by one two-register
// permute a side. Each frame's four taps of both sides are the eight
// floats from its index - 1 on, one load of half a register: two frames a
// register, and a transpose of 64-bit pairs (an unpack and a lane shuffle
// a tap of eight frames) gives tap t of eight frames, in order. Any step
// takes this form. (Up to 15/7, where eight frames' taps lie in sixteen
// stereo frames, a form that permutes them out of windows loaded at each
// tap, as above, ran no faster on a Zen 5: both wait on the same shuffle
// pipes.)
//
// The run's last frames past the whole groups, and backward steps, go to
// the AVX2 kernel (frame by frame).
using AddSixteenStereoGained = AddLanesStereoGained<Avx512Lanes>;
using StoreSixteenStereo = StoreLanesStereo<Avx512Lanes>;

template <class Put>
DUET_AVX512 inline int stereoSixteensAtMostOne(const float* data, int64_t position, int64_t step, int frames,
                                               const Put& put) {
  const int64_t lastTap = ((position + int64_t(frames - 1) * step) >> 32) + 2;
  GroupLanes lanes(position, step);
  int64_t p = position;
  int i = 0;
  for (; i + kLanes <= frames && (p >> 32) + kLanes + 1 <= lastTap; i += kLanes, p += kLanes * step) {
    const float* window = data + ((p >> 32) - 1) * 2;
    const __m512i offsets = lanes.offsets(lanes.wrapped(), 0);
    const __m512i leftAt = _mm512_add_epi32(offsets, offsets);
    const __m512i rightAt = _mm512_add_epi32(leftAt, _mm512_set1_epi32(1));
    __m512 l[4], r[4];
    for (int t = 0; t < 4; ++t) {
      const __m512 low = _mm512_loadu_ps(window + 2 * t), high = _mm512_loadu_ps(window + 2 * t + kLanes);
      l[t] = _mm512_permutex2var_ps(low, leftAt, high);
      r[t] = _mm512_permutex2var_ps(low, rightAt, high);
    }
    const __m512 fractions = fractionsOf(lanes.fractionBits());
    put(catmullRomLanes<Avx512Lanes>(l[0], l[1], l[2], l[3], fractions),
        catmullRomLanes<Avx512Lanes>(r[0], r[1], r[2], r[3], fractions), i);
    lanes.advance();
  }
  return i;
}

// Eight frames a group, lanes 2k and 2k + 1 for frame k's two sides.
constexpr int kPairedFrames = kLanes / 2;

DUET_AVX512 inline GroupLanes pairedLanes(int64_t position, int64_t step) {
  return GroupLanes(position, step, _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3),
                    _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7), kPairedFrames);
}

// Two groups of eight frames, each side by side in lane pairs, as sixteen
// frames of each side to `put`.
template <class Put>
DUET_AVX512 inline void putPairedGroups(__m512 first, __m512 second, int i, const Put& put) {
  const __m512i lefts = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i rights = _mm512_add_epi32(lefts, _mm512_set1_epi32(1));
  put(_mm512_permutex2var_ps(first, lefts, second), _mm512_permutex2var_ps(first, rights, second), i);
}

// The taps of frames a and b (their first floats), in the two halves.
DUET_AVX512 inline __m512d twoFrames(const float* a, const float* b) {
  return _mm512_castps_pd(_mm512_insertf32x8(_mm512_castps256_ps512(_mm256_loadu_ps(a)), _mm256_loadu_ps(b), 1));
}

// Tap t of eight frames, frame k's two sides in lanes 2k and 2k + 1.
struct PairedTaps {
  __m512 t[4];
};

// Eight frames from position p, each frame's eight floats loaded whole,
// frames 0 and 2, 1 and 3, 4 and 6, 5 and 7 a register: so ordered, their
// transpose in 64-bit pairs leaves the frames in order.
DUET_AVX512 inline PairedTaps transposedPairs(const float* data, int64_t p, const int64_t* stepTimes) {
  const float* f[kPairedFrames];
  for (int k = 0; k < kPairedFrames; ++k) f[k] = data + (((p + stepTimes[k]) >> 32) - 1) * 2;
  const __m512d z0 = twoFrames(f[0], f[2]), z1 = twoFrames(f[1], f[3]);
  const __m512d z2 = twoFrames(f[4], f[6]), z3 = twoFrames(f[5], f[7]);
  // Within each 128-bit lane, one tap pair of two frames: taps 0 and 2
  // in the low unpacks, 1 and 3 in the high ones.
  const __m512d even01 = _mm512_unpacklo_pd(z0, z1), odd01 = _mm512_unpackhi_pd(z0, z1);
  const __m512d even45 = _mm512_unpacklo_pd(z2, z3), odd45 = _mm512_unpackhi_pd(z2, z3);
  return {{_mm512_castpd_ps(_mm512_shuffle_f64x2(even01, even45, _MM_SHUFFLE(2, 0, 2, 0))),
           _mm512_castpd_ps(_mm512_shuffle_f64x2(odd01, odd45, _MM_SHUFFLE(2, 0, 2, 0))),
           _mm512_castpd_ps(_mm512_shuffle_f64x2(even01, even45, _MM_SHUFFLE(3, 1, 3, 1))),
           _mm512_castpd_ps(_mm512_shuffle_f64x2(odd01, odd45, _MM_SHUFFLE(3, 1, 3, 1)))}};
}

DUET_AVX512 inline __m512 interpolatePaired(const PairedTaps& x, const GroupLanes& lanes) {
  return catmullRomLanes<Avx512Lanes>(x.t[0], x.t[1], x.t[2], x.t[3], fractionsOf(lanes.fractionBits()));
}

// Sixteen frames a pass, the next sixteen's taps loaded and transposed
// while this pass's are interpolated: each pass's polynomial finds its
// taps ready, where in turn it would wait on their loads and shuffles.
// Needs frames >= 16.
template <class Put>
DUET_AVX512 inline int stereoSixteensTransposed(const float* data, int64_t position, int64_t step, int frames,
                                                const Put& put) {
  int64_t stepTimes[kPairedFrames];
  for (int k = 0; k < kPairedFrames; ++k) stepTimes[k] = k * step;
  const int64_t half = kPairedFrames * step;
  GroupLanes lanes = pairedLanes(position, step);
  int64_t p = position;
  PairedTaps first = transposedPairs(data, p, stepTimes), second = transposedPairs(data, p + half, stepTimes);
  int i = 0;
  for (; i + 2 * kLanes <= frames; i += kLanes) {
    p += kLanes * step;
    const PairedTaps nextFirst = transposedPairs(data, p, stepTimes);
    const PairedTaps nextSecond = transposedPairs(data, p + half, stepTimes);
    const __m512 a = interpolatePaired(first, lanes);
    lanes.advance();
    const __m512 b = interpolatePaired(second, lanes);
    lanes.advance();
    putPairedGroups(a, b, i, put);
    first = nextFirst;
    second = nextSecond;
  }
  const __m512 a = interpolatePaired(first, lanes);
  lanes.advance();
  putPairedGroups(a, interpolatePaired(second, lanes), i, put);
  return i + kLanes;
}

// The frames of a stereo run done sixteen at a time: the first form the
// step allows.
template <class Put>
DUET_AVX512 inline int resampleStereoSixteens(const float* data, int64_t position, int64_t step, int frames,
                                              const Put& put) {
  if (step <= 0 || frames < kLanes) return 0;
  if (step <= (int64_t(1) << 32)) return stereoSixteensAtMostOne(data, position, step, frames, put);
  return stereoSixteensTransposed(data, position, step, frames, put);
}

DUET_AVX512 void resampleAvx512Stereo(const float* data, int64_t position, int64_t step, float* left, float* right,
                                      int frames) {
  const int i = resampleStereoSixteens(data, position, step, frames, StoreSixteenStereo{left, right});
  resampleAvx2Stereo(data, position + int64_t(i) * step, step, left + i, right + i, frames - i);
}

DUET_AVX512 void resampleAddAvx512Stereo(const float* data, int64_t position, int64_t step, float gainLeft,
                                         float gainRight, float* mixLeft, float* mixRight, int frames) {
  const AddSixteenStereoGained add{_mm512_set1_ps(gainLeft), _mm512_set1_ps(gainRight), mixLeft, mixRight};
  const int i = resampleStereoSixteens(data, position, step, frames, add);
  resampleAddAvx2Stereo(data, position + int64_t(i) * step, step, gainLeft, gainRight, mixLeft + i, mixRight + i,
                        frames - i);
}

// std::clamp(x, -1, 1) to the bit, as the AVX2 table's clampToUnit.
DUET_AVX512 inline __m512 clampToUnit(__m512 x) {
  return _mm512_min_ps(_mm512_set1_ps(1.0f), _mm512_max_ps(_mm512_set1_ps(-1.0f), x));
}

// Sixteen frames of left and right, interleaved, into out.
DUET_AVX512 inline void storeInterleaved(float* out, __m512 l, __m512 r) {
  const __m512i low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(8));
  _mm512_storeu_ps(out, _mm512_permutex2var_ps(l, low, r));
  _mm512_storeu_ps(out + kLanes, _mm512_permutex2var_ps(l, high, r));
}

}  // namespace

// The block's own loops sixteen lanes wide: the portable output, as on
// every table.
DUET_BLOCK_LOOP_KERNELS(DUET_AVX512, Avx512)

namespace {

// The largest magnitude on either side of a limiter step's 32 frames,
// folded as peakLoop folds them (halves of 16, 8 and 4, then the two
// pairs), each fold a vector max, which compares as `larger` does: the
// same peak to the bit, a NaN included.
DUET_AVX512 inline float peakOfWholeStep(const float* left, const float* right) {
  static_assert(kLimiterStepFrames == 2 * kLanes);
  const __m512 low = _mm512_max_ps(_mm512_abs_ps(_mm512_loadu_ps(left)), _mm512_abs_ps(_mm512_loadu_ps(right)));
  const __m512 high =
      _mm512_max_ps(_mm512_abs_ps(_mm512_loadu_ps(left + kLanes)), _mm512_abs_ps(_mm512_loadu_ps(right + kLanes)));
  const __m512 sixteen = _mm512_max_ps(low, high);
  const __m256 eight = _mm256_max_ps(_mm512_castps512_ps256(sixteen), _mm512_extractf32x8_ps(sixteen, 1));
  const __m128 four = _mm_max_ps(_mm256_castps256_ps128(eight), _mm256_extractf128_ps(eight, 1));
  // Lanes 0 and 2: the larger of frames 0 and 1, of 2 and 3.
  const __m128 pairs = _mm_max_ps(four, _mm_movehdup_ps(four));
  return _mm_cvtss_f32(_mm_max_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

}  // namespace

// The limiter's step peaks: a step's whole frames as above, a step cut
// short by the block loops' own.
DUET_AVX512 void stepPeaksWholeAvx512(const float* left, const float* right, int first, int frames, float* peaks) {
  stepPeaksLoop(left, right, first, frames, peaks, [](const float* l, const float* r, int n) DUET_AVX512 {
    return n == kLimiterStepFrames ? peakOfWholeStep(l, r) : peakOfStepAvx512(l, r, n);
  });
}

namespace {

// The lanes of the `n` (at most sixteen) frames from a loop's place.
DUET_AVX512 inline __mmask16 lanesOf(int n) {
  return n >= kLanes ? __mmask16(0xFFFF) : n <= 0 ? __mmask16(0) : __mmask16((1u << n) - 1);
}

// The gains the first `n` (up to sixteen) of these peaks need, as
// neededGainsLoop has them: the larger of the peak and the ceiling (a max,
// which compares as `larger` does), the quotient, the choice. The lanes
// past n are 1.
DUET_AVX512 inline __m512 neededGains(const float* peaks, int n) {
  const __m512 ceiling = _mm512_set1_ps(kLimiterCeiling);
  const __mmask16 lanes = lanesOf(n);
  const __m512 peak = _mm512_maskz_loadu_ps(lanes, peaks);
  const __m512 quotient =
      _mm512_mul_ps(_mm512_div_ps(ceiling, _mm512_max_ps(peak, ceiling)), _mm512_set1_ps(kLimiterRoundingMargin));
  return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(peak, ceiling, _CMP_GT_OQ), _mm512_set1_ps(1.0f), quotient);
}

// A hold's row of at most four vectors, held in registers, with room past
// its end: each pass reads what the one before wrote at other offsets,
// which through memory would wait for every store to reach the cache (the
// processor forwards a store only to a load of its own place and size).
struct HoldRow {
  static constexpr int kVectors = 4;
  // The row in v[0..3]; v[4..7] the room past it, 1s (any gain would do:
  // what they reach never comes out).
  __m512 v[2 * kVectors];

  // The sixteen gains from place 16k + n of the row (n at most 63).
  DUET_AVX512 __m512 from(int k, int n) const {
    const __m512i lanes = _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                           _mm512_set1_epi32(n % kLanes));
    return _mm512_permutex2var_ps(v[k + n / kLanes], lanes, v[k + n / kLanes + 1]);
  }
};

}  // namespace

// holdGainsLoop in registers, for a row of up to four vectors (a window of
// up to 29 steps and a call of up to 35: 96 kHz and below); a longer row
// goes through the loop itself. The same gains to the bit: `smaller` is
// the vector min with its operands the other way round.
DUET_AVX512 void holdGainsInRegistersAvx512(const float* peaks, int steps, float* row, int window, float* spans,
                                            float* held) {
  const int latest = window - 1, length = latest + steps;
  if (length > HoldRow::kVectors * kLanes) {
    holdGainsAvx512(peaks, steps, row, window, spans, held);
    return;
  }
  const __m512 ones = _mm512_set1_ps(1.0f);
  // The new gains in rows of their own, placed after the latest by
  // reading them from 64 - latest places before their start (4 vectors
  // of 1s lead them there).
  HoldRow needed;
  for (int k = 0; k < HoldRow::kVectors; ++k) needed.v[k] = ones;
  for (int k = 0; k < HoldRow::kVectors; ++k)
    needed.v[HoldRow::kVectors + k] = steps > k * kLanes ? neededGains(peaks + k * kLanes, steps - k * kLanes) : ones;
  HoldRow gains;
  for (int k = 0; k < HoldRow::kVectors; ++k) {
    const __mmask16 before = lanesOf(latest - k * kLanes);
    gains.v[k] = _mm512_mask_blend_ps(before, needed.from(k, HoldRow::kVectors * kLanes - latest),
                                      _mm512_mask_loadu_ps(ones, before, row + k * kLanes));
    gains.v[HoldRow::kVectors + k] = ones;
  }
  HoldRow spanned = gains;
  int span = 1;
  for (; 2 * span <= window; span *= 2) {
    // Each vector from the ones after it, which this pass has not yet
    // changed.
    for (int k = 0; k < HoldRow::kVectors; ++k) spanned.v[k] = _mm512_min_ps(spanned.from(k, span), spanned.v[k]);
  }
  for (int k = 0; k * kLanes < steps; ++k)
    _mm512_mask_storeu_ps(held + k * kLanes, lanesOf(steps - k * kLanes),
                          _mm512_min_ps(spanned.from(k, window - span), spanned.v[k]));
  for (int k = 0; k * kLanes < latest; ++k)
    _mm512_mask_storeu_ps(row + k * kLanes, lanesOf(latest - k * kLanes), gains.from(k, steps));
}

namespace {

// A run of a limiter step's whole frames from its start, the frames'
// numbers in its gains constants. At unity (from 1, delta 0: every gain
// exactly 1, each product the frame itself) the frames go out as the
// plain clamped interleave's, with no products.
DUET_AVX512 inline void interleaveWholeStep(const LimitedRun& run, float* out) {
  static_assert(kLimiterStepFrames == 2 * kLanes);
  __m512 left = _mm512_loadu_ps(run.left), right = _mm512_loadu_ps(run.right);
  __m512 nextLeft = _mm512_loadu_ps(run.left + kLanes), nextRight = _mm512_loadu_ps(run.right + kLanes);
  if (run.from != 1.0f || run.delta != 0.0f) {
    const __m512 from = _mm512_set1_ps(run.from), delta = _mm512_set1_ps(run.delta);
    const __m512 gain = _mm512_add_ps(
        from, _mm512_mul_ps(_mm512_setr_ps(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), delta));
    const __m512 nextGain = _mm512_add_ps(
        from, _mm512_mul_ps(_mm512_setr_ps(17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32), delta));
    left = _mm512_mul_ps(left, gain);
    right = _mm512_mul_ps(right, gain);
    nextLeft = _mm512_mul_ps(nextLeft, nextGain);
    nextRight = _mm512_mul_ps(nextRight, nextGain);
  }
  storeInterleaved(out, clampToUnit(left), clampToUnit(right));
  storeInterleaved(out + 2 * kLanes, clampToUnit(nextLeft), clampToUnit(nextRight));
}

// Any other run sixteen frames at a time, the frame's number counted in a
// float (exact), the rest by the portable loop.
DUET_AVX512 inline void interleaveGained(const LimitedRun& run, float* out) {
  const __m512 from = _mm512_set1_ps(run.from), delta = _mm512_set1_ps(run.delta);
  __m512 number = _mm512_add_ps(_mm512_set1_ps(float(run.offset + 1)),
                                _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  int i = 0;
  for (; i + kLanes <= run.frames; i += kLanes) {
    const __m512 gain = _mm512_add_ps(from, _mm512_mul_ps(number, delta));
    storeInterleaved(out + 2 * i, clampToUnit(_mm512_mul_ps(_mm512_loadu_ps(run.left + i), gain)),
                     clampToUnit(_mm512_mul_ps(_mm512_loadu_ps(run.right + i), gain)));
    number = _mm512_add_ps(number, _mm512_set1_ps(float(kLanes)));
  }
  if (i < run.frames)
    interleaveGainedLoop<0>(run.left + i, run.right + i, out + 2 * i, run.frames - i, run.from, run.delta,
                            run.offset + i);
}

}  // namespace

// The limiter's output, each gain a product and a sum as the portable loop
// has them.
DUET_AVX512 void interleaveLimitedAvx512(const LimitedRun* runs, int count, float* out) {
  for (int r = 0; r < count; ++r) {
    // Read out field by field, so that the stores to `out` are not taken
    // to change them (a copy of the whole run, one wide store, would be
    // read back narrower than written, which the processor does not
    // forward).
    const LimitedRun run = {runs[r].left, runs[r].right, runs[r].frames, runs[r].offset, runs[r].from, runs[r].delta};
    if (run.frames == kLimiterStepFrames && run.offset == 0)
      interleaveWholeStep(run, out);
    else
      interleaveGained(run, out);
    out += 2 * run.frames;
  }
}

DUET_AVX512 void interleaveStepsAvx512(const LimitedSteps& steps, float* out) {
  interleaveStepsLoop(steps, out, [](const LimitedRun& run, float* to) DUET_AVX512 { interleaveWholeStep(run, to); });
}

// And the block's plain clamped interleave so.
DUET_AVX512 void interleaveClampedAvx512(const float* left, const float* right, float* out, int frames) {
  int i = 0;
  for (; i + kLanes <= frames; i += kLanes)
    storeInterleaved(out + 2 * i, clampToUnit(_mm512_loadu_ps(left + i)), clampToUnit(_mm512_loadu_ps(right + i)));
  interleaveClampedLoop(left + i, right + i, out + 2 * i, frames - i);
}

// The gain stage is AVX2's, and so are the frames, to the bit.
constinit const MixKernels kAvx512Kernels = {
    .set = InstructionSet::Avx512,
    .name = "avx512-fma",
    .resampleMono = resampleAvx512Mono,
    .resampleStereo = resampleAvx512Stereo,
    .resampleAddMono = resampleAddAvx512Mono,
    .resampleAddStereo = resampleAddAvx512Stereo,
    .resampleAddCentre = resampleAddAvx512Centre,
    .resampleAddRamped = resampleAddAvx512Ramped,
    .interpolateFrame = catmullRomAvx2,
    .addRamped = addRampedAvx2,
    .addSteadyStereo = addSteadyStereoAvx2Fused,
    .addSteadyMono = addSteadyMonoAvx2Fused,
    .addSteadyCentre = addSteadyCentreAvx2Fused,
    .addGainedSample = addGainedSampleFused,
    .addGainedFrame = addGainedFrameFused,
    .addGainedStereoFrame = addGainedStereoFrameFused,
    .clearBlock = clearBlockAvx512,
    .addCentre = addCentreAvx512,
    .spreadCentre = spreadCentreAvx512,
    .stepPeaks = stepPeaksWholeAvx512,
    .holdGains = holdGainsInRegistersAvx512,
    .interleaveClamped = interleaveClampedAvx512,
    .interleaveLimited = interleaveLimitedAvx512,
    .interleaveSteps = interleaveStepsAvx512,
    .maxDeviationFromPortable = 2e-6f,
};

}  // namespace duet::audio

#endif
