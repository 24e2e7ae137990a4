// The SSE2 kernels' method (sse2.cpp) eight frames at a time.
// Each frame's taps are still one unaligned load; frames j and j + 4 share a
// register, one per 128-bit half, so the transposes stay within halves,
// which is what AVX2's shuffles do cheaply: half the shuffles a frame of the
// SSE2 kernels. The fractions advance as a vector: the low 32 bits of a
// 32.32 position wrap exactly when added, so eight lanes step by 8 * step
// with no scalar work. A mono run at up to 15/7 source frames an output
// frame (most of what a program plays) takes its taps from windows of the
// sound by permutes instead (resampleWindowed): a third fewer instructions
// than loading them frame by frame, and the same taps, so the same frames.
// Above one source frame an output frame, where it takes two windows,
// which of the two forms runs faster depends on the core: it is measured
// once (measureMonoForms, mix_kernels.h).
//
// Compiled for AVX2 and FMA function by function (the target attribute),
// not by a flag on the file: a flag would also compile this file's copies
// of shared inline functions for AVX2, and the linker may keep those for
// callers on any processor.
//
// The trade-off of FMA: the polynomial in catmullRomFused's ten fused steps
// (cubic.h; the portable loop takes fourteen, each rounded) strays from the
// portable output by up to about 1.3e-6 of full scale (a few units in the
// last place of a sample, 118 dB down; the kernel test allows 2e-6), while
// lying no further from the exact polynomial than the portable loop does;
// in return each frame costs fewer operations and a shorter chain of
// them. Every frame on such a processor is computed alike, tails and edges
// included (catmullRomFused), so where a run is split never matters.
#include "mixer/kernels/kernel_sets.h"

#if defined(DUET_HAVE_X86_64_KERNELS)

#include <immintrin.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>

// The shared templates are compiled for no instruction set and are inlined
// into this file's kernels. GCC inlines them so as they are; clang first
// refuses a vector passed by value to a function without the instruction
// set, so for clang they take this file's set here.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#endif
#include "mixer/kernels/catmull_rom_lanes.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include "mixer/block_loops.h"
#include "mixer/cubic.h"
#include "mixer/gain_stage.h"
#include "mixer/resample_loop.h"

#define DUET_AVX2 __attribute__((target("avx2,fma")))

namespace duet::audio {
namespace {

// The operations of eight lanes, for catmull_rom_lanes.h.
struct Avx2Lanes {
  using Vector = __m256;
  DUET_AVX2 static __m256 set1(float x) { return _mm256_set1_ps(x); }
  DUET_AVX2 static __m256 add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
  DUET_AVX2 static __m256 sub(__m256 a, __m256 b) { return _mm256_sub_ps(a, b); }
  DUET_AVX2 static __m256 mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
  DUET_AVX2 static __m256 fmadd(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }
  DUET_AVX2 static __m256 fmsub(__m256 a, __m256 b, __m256 c) { return _mm256_fmsub_ps(a, b, c); }
  DUET_AVX2 static __m256 loadu(const float* p) { return _mm256_loadu_ps(p); }
  DUET_AVX2 static void storeu(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
};

// Transposes four rows of four within each 128-bit half.
DUET_AVX2 inline void transposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
  const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
  r0 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  r1 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  r2 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  r3 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
}

// Four floats at `low` in the lower half, four at `high` in the upper.
DUET_AVX2 inline __m256 loadHalves(const float* low, const float* high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// The fraction bits (low 32 bits of the position) of frames 0..7 from p.
DUET_AVX2 inline __m256i fractionLanes(int64_t p, int64_t step) {
  return _mm256_setr_epi32(int32_t(p), int32_t(p + step), int32_t(p + 2 * step), int32_t(p + 3 * step),
                           int32_t(p + 4 * step), int32_t(p + 5 * step), int32_t(p + 6 * step), int32_t(p + 7 * step));
}

// As fractionOf(), lane by lane.
DUET_AVX2 inline __m256 fractionsOf(__m256i lanes) {
  return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(lanes, 8)), _mm256_set1_ps(kFractionScale));
}

// The indices of eight successive frames from a position. Each is the
// position plus a multiple of the step held in a register, shifted: two
// instructions a frame, where stepping one frame from the last makes the
// compiler copy registers as well.
class EightIndices {
 public:
  explicit EightIndices(int64_t step) {
    for (int k = 0; k < 8; ++k) stepTimes_[k] = k * step;
  }
  int64_t operator()(int64_t p, int k) const { return (p + stepTimes_[k]) >> 32; }

 private:
  int64_t stepTimes_[8];
};

// Where a mono kernel puts each group of eight frames y, the first at i:
// stored, or added into the block (AddLanesGained<Avx2Lanes>).
struct StoreEight {
  float* left;
  DUET_AVX2 void operator()(__m256 y, int i) const { _mm256_storeu_ps(left + i, y); }
};

// Eight frames from position p, to `put` as frames i..i+7; t holds their
// fractions.
template <class Put>
struct MonoEight {
  const float* data;
  Put put;
  DUET_AVX2 void operator()(int64_t p, const EightIndices& index, __m256 t, int i) const {
    // Row j: the taps idx-1 .. idx+2 of frames j and j + 4; transposed,
    // tap k of frames 0..3 and 4..7.
    const float* x = data - 1;
    __m256 xm1 = loadHalves(x + index(p, 0), x + index(p, 4));
    __m256 x0 = loadHalves(x + index(p, 1), x + index(p, 5));
    __m256 x1 = loadHalves(x + index(p, 2), x + index(p, 6));
    __m256 x2 = loadHalves(x + index(p, 3), x + index(p, 7));
    transposeHalves(xm1, x0, x1, x2);
    put(catmullRomLanes<Avx2Lanes>(xm1, x0, x1, x2, t), i);
  }
};

// Or into both sides at ramping gains, each product and sum rounded as the
// gain stage's addRamped rounds them (no FMA): the gains of frames i..i+7
// from their numbers first + i + 1.., counted as floats (exact).
struct AddEightRamped {
  __m256 left, deltaLeft, right, deltaRight, numbers;  // numbers: first + 1 + lane
  float* mixLeft;
  float* mixRight;
  DUET_AVX2 void operator()(__m256 y, int i) const {
    const __m256 number = _mm256_add_ps(numbers, _mm256_set1_ps(float(i)));
    const __m256 gainLeft = _mm256_add_ps(left, _mm256_mul_ps(number, deltaLeft));
    const __m256 gainRight = _mm256_add_ps(right, _mm256_mul_ps(number, deltaRight));
    _mm256_storeu_ps(mixLeft + i, _mm256_add_ps(_mm256_loadu_ps(mixLeft + i), _mm256_mul_ps(y, gainLeft)));
    _mm256_storeu_ps(mixRight + i, _mm256_add_ps(_mm256_loadu_ps(mixRight + i), _mm256_mul_ps(y, gainRight)));
  }
};

// Where a stereo kernel puts each group of eight frames, the first at i:
// stored, or added into the block at steady gains, each product fused with
// its sum as the gain stage does on such processors (addSteadyStereo).
using StoreEightStereo = StoreLanesStereo<Avx2Lanes>;
using AddEightStereoGained = AddLanesStereoGained<Avx2Lanes>;

// Eight stereo frames. A frame's taps are eight floats, L-1 R-1 L0 R0 |
// L1 R1 L2 R2: the left and right of one tap lie side by side, so both
// channels are interpolated together, a channel pair to each 64-bit lane,
// and a tap of four frames is one 64-bit shuffle of two registers (frames
// 0, 1 | 4, 5 in one vector of results, 2, 3 | 6, 7 in the other). One
// shuffle a channel then splits the results into the block's left and
// right rows: fewer shuffles than transposing each channel on its own, and
// each lane computes what catmullRomFused gives for its sample.
template <class Put>
struct StereoEight {
  const float* data;
  Put put;
  DUET_AVX2 static void taps(const float* a, const float* b, __m256& xm1, __m256& x0, __m256& x1, __m256& x2,
                             const float* c, const float* d) {
    // a and c are frames j and j + 4, b and d frames j + 1 and j + 5.
    const __m256d first = _mm256_castps_pd(loadHalves(a, c)), second = _mm256_castps_pd(loadHalves(b, d));
    const __m256d third = _mm256_castps_pd(loadHalves(a + 4, c + 4)),
                  fourth = _mm256_castps_pd(loadHalves(b + 4, d + 4));
    xm1 = _mm256_castpd_ps(_mm256_unpacklo_pd(first, second));
    x0 = _mm256_castpd_ps(_mm256_unpackhi_pd(first, second));
    x1 = _mm256_castpd_ps(_mm256_unpacklo_pd(third, fourth));
    x2 = _mm256_castpd_ps(_mm256_unpackhi_pd(third, fourth));
  }
  DUET_AVX2 void operator()(int64_t p, const EightIndices& index, __m256 t, int i) const {
    const float* x[8];
    for (int k = 0; k < 8; ++k) x[k] = data + (index(p, k) - 1) * 2;
    __m256 xm1, x0, x1, x2;
    taps(x[0], x[1], xm1, x0, x1, x2, x[4], x[5]);
    const __m256 early = catmullRomLanes<Avx2Lanes>(xm1, x0, x1, x2, _mm256_unpacklo_ps(t, t));
    taps(x[2], x[3], xm1, x0, x1, x2, x[6], x[7]);
    const __m256 late = catmullRomLanes<Avx2Lanes>(xm1, x0, x1, x2, _mm256_unpackhi_ps(t, t));
    put(_mm256_shuffle_ps(early, late, _MM_SHUFFLE(2, 0, 2, 0)),
        _mm256_shuffle_ps(early, late, _MM_SHUFFLE(3, 1, 3, 1)), i);
  }
};

// Runs `eight` on each whole group of eight frames from frame `from` on;
// returns where that ended, leaving the rest to the scalar loop.
template <class Eight>
DUET_AVX2 inline int resampleEights(int64_t position, int64_t step, int from, int frames, const Eight& eight) {
  int64_t p = position + int64_t(from) * step;
  __m256i fraction = fractionLanes(p, step);
  const __m256i fractionStep = _mm256_set1_epi32(int32_t(8 * step));
  const EightIndices index(step);
  int i = from;
  for (; i + 8 <= frames; i += 8, p += 8 * step) {
    eight(p, index, fractionsOf(fraction), i);
    fraction = _mm256_add_epi32(fraction, fractionStep);
  }
  return i;
}

// A mono group's taps picked out of windows of the sound instead of
// loaded frame by frame. While the step is at most one source frame an
// output frame (or at most 15/7 of one, with two windows), the eight
// frames' taps from index - 1 on lie within 8 (16) frames of the first
// one's: tap t of frame k is window[t + d_k], d_k the frame's index less
// the first frame's. So each tap is one permute of a window loaded at
// offset t (two permutes and a blend with two windows), the same offsets
// d for all four: four to twelve operations in place of the eight loads,
// eight shuffles and sixteen scalar index operations of MonoEight, and
// the frames, being the same taps, are MonoEight's to the bit.
//
// d_k comes as in the AVX-512 kernel: k * step = high_k * 2^32 + low_k,
// and the frame's index is the first one's plus high_k, plus one where
// its fraction (the first frame's plus low_k, in 32 bits) wrapped, that is
// came out below the first frame's.
template <int Windows>
class WindowLanes {
 public:
  static bool fits(int64_t step) { return step >= 0 && ((int64_t(0xFFFFFFFF) + 7 * step) >> 32) < 8 * Windows; }

  DUET_AVX2 WindowLanes(int64_t position, int64_t step) {
    alignas(32) int32_t high[8];
    for (int k = 0; k < 8; ++k) high[k] = int32_t((k * step) >> 32) + 1;
    highPlusOne_ = _mm256_load_si256(reinterpret_cast<const __m256i*>(high));
    fractions_ = fractionLanes(position, step);
    first_ = _mm256_set1_epi32(int32_t(position));
    groupStep_ = _mm256_set1_epi32(int32_t(8 * step));
  }
  DUET_AVX2 __m256i fractionBits() const { return fractions_; }
  // d_k: high_k + 1, less one where the fraction did not wrap (the
  // comparison's all-ones lanes are -1).
  DUET_AVX2 __m256i offsets() const {
    const __m256i notWrapped = _mm256_cmpeq_epi32(_mm256_max_epu32(fractions_, first_), fractions_);
    return _mm256_add_epi32(highPlusOne_, notWrapped);
  }
  DUET_AVX2 void advance() {
    fractions_ = _mm256_add_epi32(fractions_, groupStep_);
    first_ = _mm256_add_epi32(first_, groupStep_);
  }

 private:
  __m256i highPlusOne_, fractions_, first_, groupStep_;
};

// Tap t of eight frames from the window at w: w[t + d_k] in lane k.
template <int Windows>
DUET_AVX2 inline __m256 windowTap(const float* w, __m256i d, __m256 upper) {
  const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(w), d);
  if constexpr (Windows == 1) {
    return low;
  } else {
    // The second window where d_k >= 8 (its bit 3, shifted to the sign,
    // in `upper`); the permute reads the low three bits of d alone.
    return _mm256_blendv_ps(low, _mm256_permutevar8x32_ps(_mm256_loadu_ps(w + 8), d), upper);
  }
}

// How many whole groups of eight, from the run's first frame on, read
// from their first frame's index - 1 to that index + reach at most, within
// what the run itself reads (up to its last frame's index + 2): the
// groups g with (position + 8 g step) >> 32 <= lastTap - reach.
inline int groupsWithin(int64_t position, int64_t step, int frames, int reach) {
  if (step <= 0 || frames < 8) return 0;
  const int64_t lastTap = ((position + int64_t(frames - 1) * step) >> 32) + 2;
  const int64_t end = (lastTap - reach + 1) << 32;  // the first position past them
  if (end <= position) return 0;
  return int(std::min<int64_t>(frames / 8, (end - position - 1) / (8 * step) + 1));
}

// The groups of a mono run that groupsWithin allows, to `put`; returns the
// frames done. Needs a step that WindowLanes<Windows>::fits.
template <int Windows, class Put>
DUET_AVX2 inline int resampleWindowed(const float* data, int64_t position, int64_t step, int frames, const Put& put) {
  // A group reads from its first index - 1 to that + 3 + 8 * Windows - 1.
  const int end = 8 * groupsWithin(position, step, frames, 8 * Windows + 1);
  WindowLanes<Windows> lanes(position, step);
  int64_t p = position;
  for (int i = 0; i < end; i += 8, p += 8 * step) {
    const float* w = data + (p >> 32) - 1;
    const __m256i d = lanes.offsets();
    const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(d, 28));
    const __m256 xm1 = windowTap<Windows>(w, d, upper), x0 = windowTap<Windows>(w + 1, d, upper);
    const __m256 x1 = windowTap<Windows>(w + 2, d, upper), x2 = windowTap<Windows>(w + 3, d, upper);
    put(catmullRomLanes<Avx2Lanes>(xm1, x0, x1, x2, fractionsOf(lanes.fractionBits())), i);
    lanes.advance();
  }
  return end;
}

// Which form takes a mono step between one source frame an output frame
// and 15/7 (avx2MonoForm()): written once, before any mixer renders.
MonoForm monoForm = MonoForm::TwoWindows;

// A mono run's whole groups of eight, windowed where the step allows, the
// rest frame by frame; returns the frames done, leaving the scalar tail.
template <class Put>
DUET_AVX2 inline int resampleMonoEights(const float* data, int64_t position, int64_t step, int frames, const Put& put,
                                        MonoForm form = monoForm) {
  int i = 0;
  if (frames >= 16) {
    if (WindowLanes<1>::fits(step))
      i = resampleWindowed<1>(data, position, step, frames, put);
    else if (form == MonoForm::TwoWindows && WindowLanes<2>::fits(step))
      i = resampleWindowed<2>(data, position, step, frames, put);
  }
  return resampleEights(position, step, i, frames, MonoEight<Put>{data, put});
}

// Each form in turn on eight runs of 256 frames, at steps across the
// range both cover and from places across a sound larger than a core's
// first-level cache, added into a block as the mixer adds most voices
// (resampleAddMono); the cheapest of a few rounds of each, in cycles of
// the time-stamp counter. (On a small sound at one step, cached whole,
// the windows came out ahead on a Zen 5, where in the mixer's scenes
// loading frame by frame is the faster.)
DUET_AVX2 MonoForm measureMonoForms() {
  constexpr int kSound = 16384, kRun = 256, kRuns = 8;
  alignas(32) static float sound[kSound], left[kRun], right[kRun];
  for (int i = 0; i < kSound; ++i) sound[i] = float(i % 37) * 0.01f;
  const AddLanesGained<Avx2Lanes> add{_mm256_set1_ps(0.5f), _mm256_set1_ps(0.25f), left, right};
  uint64_t best[2] = {UINT64_MAX, UINT64_MAX};
  for (int round = 0; round < 24; ++round) {
    for (MonoForm form : {MonoForm::TwoWindows, MonoForm::FrameByFrame}) {
      const uint64_t start = __rdtsc();
      for (int r = 0; r < kRuns; ++r) {
        const int64_t step = (int64_t(1) << 32) + (int64_t(r) + 1) * (int64_t(1) << 32) / 8;  // 1.125 to 2
        const int64_t position = (int64_t(1 + r * (kSound / kRuns)) << 32) + int64_t(r) * 0x2345678;
        resampleMonoEights(sound + 1, position, step, kRun, add, form);
      }
      const uint64_t spent = __rdtsc() - start;
      uint64_t& b = best[form == MonoForm::TwoWindows ? 0 : 1];
      b = std::min(b, spent);
    }
  }
  return best[0] <= best[1] ? MonoForm::TwoWindows : MonoForm::FrameByFrame;
}

}  // namespace

void chooseAvx2MonoForm() { monoForm = measureMonoForms(); }
// Each asks the tables first, so that the timing has been made (and a
// form set here is not then timed over).
MonoForm avx2MonoForm() {
  supportedInstructionSets();
  return monoForm;
}
void useAvx2MonoForm(MonoForm form) {
  supportedInstructionSets();
  monoForm = form;
}

DUET_AVX2 void resampleAvx2Mono(const float* data, int64_t position, int64_t step, float* left, float* right,
                                int frames) {
  const int i = resampleMonoEights(data, position, step, frames, StoreEight{left});
  resampleLoop<1, catmullRomFused>(data, position + int64_t(i) * step, step, left + i, right, frames - i);
}

DUET_AVX2 void resampleAddAvx2Mono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                                   float* mixLeft, float* mixRight, int frames) {
  using Add = AddLanesGained<Avx2Lanes>;
  const Add add{_mm256_set1_ps(gainLeft), _mm256_set1_ps(gainRight), mixLeft, mixRight};
  const int i = resampleMonoEights(data, position, step, frames, add);
  resampleAddLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gainLeft, gainRight, mixLeft + i,
                                         mixRight + i, frames - i);
}

DUET_AVX2 void resampleAddAvx2Ramped(const float* data, int64_t position, int64_t step, const RampedGains& g,
                                     float* mixLeft, float* mixRight, int frames) {
  const AddEightRamped add{_mm256_set1_ps(g.left),
                           _mm256_set1_ps(g.deltaLeft),
                           _mm256_set1_ps(g.right),
                           _mm256_set1_ps(g.deltaRight),
                           _mm256_add_ps(_mm256_set1_ps(float(g.first + 1)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)),
                           mixLeft,
                           mixRight};
  const int i = resampleMonoEights(data, position, step, frames, add);
  const RampedGains rest{g.left, g.deltaLeft, g.right, g.deltaRight, g.first + i};
  resampleAddRampedLoop<catmullRomFused>(data, position + int64_t(i) * step, step, rest, mixLeft + i, mixRight + i,
                                         frames - i);
}

DUET_AVX2 void resampleAvx2Stereo(const float* data, int64_t position, int64_t step, float* left, float* right,
                                  int frames) {
  const int i = resampleEights(position, step, 0, frames, StereoEight<StoreEightStereo>{data, {left, right}});
  resampleLoop<2, catmullRomFused>(data, position + int64_t(i) * step, step, left + i, right + i, frames - i);
}

DUET_AVX2 void resampleAddAvx2Centre(const float* data, int64_t position, int64_t step, float gain, float* mixCentre,
                                     int frames) {
  using Add = AddLanesCentre<Avx2Lanes>;
  const int i = resampleMonoEights(data, position, step, frames, Add{_mm256_set1_ps(gain), mixCentre});
  resampleAddCentreLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gain, mixCentre + i,
                                               frames - i);
}

DUET_AVX2 void resampleAddAvx2Stereo(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                                     float* mixLeft, float* mixRight, int frames) {
  const AddEightStereoGained add{_mm256_set1_ps(gainLeft), _mm256_set1_ps(gainRight), mixLeft, mixRight};
  const int i = resampleEights(position, step, 0, frames, StereoEight<AddEightStereoGained>{data, add});
  resampleAddStereoLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gainLeft, gainRight,
                                               mixLeft + i, mixRight + i, frames - i);
}

DUET_AVX2 float catmullRomAvx2(float xm1, float x0, float x1, float x2, float t) {
  return catmullRomFused(xm1, x0, x1, x2, t);
}

// The gain stage and interleave eight lanes wide. AVX2 without FMA, so
// these match the portable loops to the bit (the build does not fuse
// multiplies and adds on its own either); only the loops of a voice at
// steady gains fuse, on purpose, as the resampling kernels that add do.
[[gnu::target("avx2")]] void addRampedAvx2(const float* in, float* out, int frames, float gain, float delta) {
  addRampedLoop(in, out, frames, gain, delta);
}

DUET_AVX2 void addSteadyStereoAvx2Fused(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                        int frames, float gainLeft, float gainRight) {
  addSteadyStereoLoop<true>(inLeft, inRight, outLeft, outRight, frames, gainLeft, gainRight);
}

DUET_AVX2 void addSteadyMonoAvx2Fused(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                                      float gainRight) {
  addSteadyMonoLoop<true>(in, outLeft, outRight, frames, gainLeft, gainRight);
}

DUET_AVX2 void addSteadyCentreAvx2Fused(const float* in, float* out, int frames, float gain) {
  addSteadyCentreLoop<true>(in, out, frames, gain);
}

DUET_AVX2 void addGainedSampleFused(float y, float gain, float* mix) { addGainedTo<true>(y, gain, mix); }

DUET_AVX2 void addGainedFrameFused(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight) {
  addGained<true>(y, gainLeft, gainRight, mixLeft, mixRight);
}

DUET_AVX2 void addGainedStereoFrameFused(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                                         float* mixRight) {
  addGainedTo<true>(left, gainLeft, mixLeft);
  addGainedTo<true>(right, gainRight, mixRight);
}

// The block's own loops likewise: AVX2 without FMA, the portable output.
DUET_BLOCK_LOOP_KERNELS([[gnu::target("avx2")]], Avx2)

namespace {

// std::clamp(x, -1, 1) to the bit, a NaN included: each of max and min
// returns its second operand where its comparison fails, as std::clamp's
// comparisons do. (The compiler, given std::clamp, blends masks instead.)
[[gnu::target("avx2")]] inline __m256 clampToUnit(__m256 x) {
  return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_set1_ps(-1.0f), x));
}

// Eight frames of left and right, interleaved, into out.
[[gnu::target("avx2")]] inline void storeInterleaved(float* out, __m256 l, __m256 r) {
  const __m256 low = _mm256_unpacklo_ps(l, r), high = _mm256_unpackhi_ps(l, r);
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(low, high, 0x20));
  _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

}  // namespace

// The limiter's output eight frames at a time, each gain a product and a
// sum as the portable loop has them (the frame's number counted in a float,
// exact), the rest of a run by that loop.
namespace {

[[gnu::target("avx2")]] inline void interleaveRun(const LimitedRun& run, float* out) {
  const __m256 from = _mm256_set1_ps(run.from), delta = _mm256_set1_ps(run.delta);
  __m256 number = _mm256_add_ps(_mm256_set1_ps(float(run.offset + 1)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
  int i = 0;
  for (; i + 8 <= run.frames; i += 8) {
    const __m256 gain = _mm256_add_ps(from, _mm256_mul_ps(number, delta));
    storeInterleaved(out + 2 * i, clampToUnit(_mm256_mul_ps(_mm256_loadu_ps(run.left + i), gain)),
                     clampToUnit(_mm256_mul_ps(_mm256_loadu_ps(run.right + i), gain)));
    number = _mm256_add_ps(number, _mm256_set1_ps(8.0f));
  }
  if (i < run.frames)
    interleaveGainedLoop<0>(run.left + i, run.right + i, out + 2 * i, run.frames - i, run.from, run.delta,
                            run.offset + i);
}

}  // namespace

[[gnu::target("avx2")]] void interleaveLimitedAvx2(const LimitedRun* runs, int count, float* out) {
  for (int r = 0; r < count; ++r) {
    // Read out field by field, so that the stores to `out` are not taken
    // to change them.
    interleaveRun({runs[r].left, runs[r].right, runs[r].frames, runs[r].offset, runs[r].from, runs[r].delta}, out);
    out += 2 * runs[r].frames;
  }
}

[[gnu::target("avx2")]] void interleaveStepsAvx2(const LimitedSteps& steps, float* out) {
  interleaveStepsLoop(
      steps, out, [](const LimitedRun& run, float* to) __attribute__((target("avx2"))) { interleaveRun(run, to); });
}

// And the block's plain clamped interleave so.
[[gnu::target("avx2")]] void interleaveClampedAvx2(const float* left, const float* right, float* out, int frames) {
  int i = 0;
  for (; i + 8 <= frames; i += 8)
    storeInterleaved(out + 2 * i, clampToUnit(_mm256_loadu_ps(left + i)), clampToUnit(_mm256_loadu_ps(right + i)));
  interleaveClampedLoop(left + i, right + i, out + 2 * i, frames - i);
}

constinit const MixKernels kAvx2FmaKernels = {
    .set = InstructionSet::Avx2Fma,
    .name = "avx2-fma",
    .resampleMono = resampleAvx2Mono,
    .resampleStereo = resampleAvx2Stereo,
    .resampleAddMono = resampleAddAvx2Mono,
    .resampleAddStereo = resampleAddAvx2Stereo,
    .resampleAddCentre = resampleAddAvx2Centre,
    .resampleAddRamped = resampleAddAvx2Ramped,
    .interpolateFrame = catmullRomAvx2,
    .addRamped = addRampedAvx2,
    .addSteadyStereo = addSteadyStereoAvx2Fused,
    .addSteadyMono = addSteadyMonoAvx2Fused,
    .addSteadyCentre = addSteadyCentreAvx2Fused,
    .addGainedSample = addGainedSampleFused,
    .addGainedFrame = addGainedFrameFused,
    .addGainedStereoFrame = addGainedStereoFrameFused,
    .clearBlock = clearBlockAvx2,
    .addCentre = addCentreAvx2,
    .spreadCentre = spreadCentreAvx2,
    .stepPeaks = stepPeaksAvx2,
    .holdGains = holdGainsAvx2,
    .interleaveClamped = interleaveClampedAvx2,
    .interleaveLimited = interleaveLimitedAvx2,
    .interleaveSteps = interleaveStepsAvx2,
    // catmullRomFused against catmullRom, measured: 1.3e-6 at most over
    // 10^8 random frames, full-scale ones included; the bound allows for
    // more than the worst seen.
    .maxDeviationFromPortable = 2e-6f,
};

}  // namespace duet::audio

#endif
