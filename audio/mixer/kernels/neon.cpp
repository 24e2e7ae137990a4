// The NEON table, for 64-bit ARM: four frames at a time, the method of the
// x86 vector kernels (sse2.cpp says why resampling needs one) in Advanced
// SIMD's own instructions. Every AArch64 processor has them, and the fused
// multiply-add, so the table needs no run-time check and no target
// attribute: the whole file is built for them.
//
// A frame's four taps are contiguous, and one structure load (ld4, one
// lane) puts them into lane k of four registers: four such loads give tap
// j of four frames in register j, transposed as they arrive, where the x86
// kernels load rows and shuffle them. A stereo frame's eight taps, left
// and right interleaved, are two such loads, and they come apart into a
// left and a right row of each tap on the way in, so both channels are
// interpolated in whole vectors and stored with no shuffle at all.
//
// The fractions advance as a vector (the low 32 bits of a 32.32 position
// wrap exactly when added) and become floats in one fixed-point
// conversion, exact for their 24 bits.
//
// The arithmetic is the AVX2 kernels' (catmull_rom_lanes.h; avx2.cpp gives
// the trade-off of FMA), so a lane gives what catmullRomFused gives for its
// frame; the table's edge frames and scalar tails use catmullRomFused
// itself, so where a run is split never matters, and a stream sounds bit
// for bit as the same sound decoded whole. The gain stage, the block's
// loops and the interleave are the shared loops, which the compiler
// vectorises for NEON; as on x86, a voice at steady gains rounds each
// product with its sum.
#include "mixer/kernels/kernel_sets.h"

#if defined(DUET_HAVE_NEON_KERNELS)

#include <arm_neon.h>

#include "mixer/block_loops.h"
#include "mixer/cubic.h"
#include "mixer/gain_stage.h"
#include "mixer/kernels/catmull_rom_lanes.h"
#include "mixer/resample_loop.h"

namespace duet::audio {
namespace {

// The operations of four lanes, for catmull_rom_lanes.h. fmsub negates
// its addend first, which is exact, so the product and the difference are
// rounded once, as in catmullRomFused.
struct NeonLanes {
  using Vector = float32x4_t;
  static float32x4_t set1(float x) { return vdupq_n_f32(x); }
  static float32x4_t add(float32x4_t a, float32x4_t b) { return vaddq_f32(a, b); }
  static float32x4_t sub(float32x4_t a, float32x4_t b) { return vsubq_f32(a, b); }
  static float32x4_t mul(float32x4_t a, float32x4_t b) { return vmulq_f32(a, b); }
  static float32x4_t fmadd(float32x4_t a, float32x4_t b, float32x4_t c) { return vfmaq_f32(c, a, b); }
  static float32x4_t fmsub(float32x4_t a, float32x4_t b, float32x4_t c) { return vfmaq_f32(vnegq_f32(c), a, b); }
  static float32x4_t loadu(const float* p) { return vld1q_f32(p); }
  static void storeu(float* p, float32x4_t v) { vst1q_f32(p, v); }
};

constexpr int kLanes = 4;

// The fraction bits (low 32 bits of the position) of frames 0..3 from p.
inline uint32x4_t fractionLanes(int64_t p, int64_t step) {
  const uint32_t lanes[kLanes] = {uint32_t(p), uint32_t(p + step), uint32_t(p + 2 * step), uint32_t(p + 3 * step)};
  return vld1q_u32(lanes);
}

// As fractionOf(), lane by lane: the top 24 bits, scaled by 2^-24 in the
// conversion itself.
inline float32x4_t fractionsOf(uint32x4_t lanes) { return vcvtq_n_f32_u32(vshrq_n_u32(lanes, 8), 24); }

// The first taps (index - 1) of four successive frames from a position,
// each the position plus an offset held in a register, shifted: the offset
// takes the step's multiple and the tap's -1 at once, which leaves an add
// and a shift a frame before its address.
class FirstTaps {
 public:
  explicit FirstTaps(int64_t step) {
    for (int k = 0; k < kLanes; ++k) offsets_[k] = k * step - (int64_t(1) << 32);
  }
  int64_t operator()(int64_t p, int k) const { return (p + offsets_[k]) >> 32; }

 private:
  int64_t offsets_[kLanes];
};

// Where a mono kernel puts each group of four frames y, the first at i:
// stored, or added into the block (AddLanesGained<NeonLanes>,
// AddLanesCentre<NeonLanes>).
struct StoreFour {
  float* left;
  void operator()(float32x4_t y, int i) const { vst1q_f32(left + i, y); }
};

// Four frames from position p, to `put` as frames i..i+3; t holds their
// fractions. Lane k of tap j is frame k's tap index - 1 + j.
template <class Put>
struct MonoFour {
  const float* data;
  Put put;
  void operator()(int64_t p, const FirstTaps& tap, float32x4_t t, int i) const {
    float32x4x4_t taps = vld4q_dup_f32(data + tap(p, 0));
    taps = vld4q_lane_f32(data + tap(p, 1), taps, 1);
    taps = vld4q_lane_f32(data + tap(p, 2), taps, 2);
    taps = vld4q_lane_f32(data + tap(p, 3), taps, 3);
    put(catmullRomLanes<NeonLanes>(taps.val[0], taps.val[1], taps.val[2], taps.val[3], t), i);
  }
};

// Where a stereo kernel puts each group of four frames, the first at i:
// stored, or added into the block at steady gains, each product fused with
// its sum as the gain stage does here (addSteadyStereo).
using StoreFourStereo = StoreLanesStereo<NeonLanes>;
using AddFourStereoGained = AddLanesStereoGained<NeonLanes>;

// Or, for a mono voice, into both sides at ramping gains, each product and
// sum rounded as the gain stage's addRamped rounds them (no fused
// multiply-add): the gains of frames i..i+3 from their numbers
// first + i + 1.., counted as floats (exact).
struct AddFourRamped {
  float32x4_t left, deltaLeft, right, deltaRight, numbers;  // numbers: first + 1 + lane
  float* mixLeft;
  float* mixRight;
  void operator()(float32x4_t y, int i) const {
    const float32x4_t number = vaddq_f32(numbers, vdupq_n_f32(float(i)));
    const float32x4_t gainLeft = vaddq_f32(left, vmulq_f32(number, deltaLeft));
    const float32x4_t gainRight = vaddq_f32(right, vmulq_f32(number, deltaRight));
    vst1q_f32(mixLeft + i, vaddq_f32(vld1q_f32(mixLeft + i), vmulq_f32(y, gainLeft)));
    vst1q_f32(mixRight + i, vaddq_f32(vld1q_f32(mixRight + i), vmulq_f32(y, gainRight)));
  }
};

// Four stereo frames. A frame's taps are four pairs, L-1 R-1, L0 R0,
// L1 R1, L2 R2: loaded as one structure of four 64-bit elements into lane
// k of four registers, register j holds pair j of two frames, left and
// right side by side, and both channels are interpolated together, two
// frames to a vector (their fractions doubled up to match). One unzip a
// channel then parts the results into the block's left and right rows.
template <class Put>
struct StereoFour {
  const float* data;
  Put put;
  void operator()(int64_t p, const FirstTaps& tap, float32x4_t t, int i) const {
    const float32x4x4_t early = pairs(data + tap(p, 0) * 2, data + tap(p, 1) * 2);
    const float32x4x4_t late = pairs(data + tap(p, 2) * 2, data + tap(p, 3) * 2);
    const float32x4_t first =
        catmullRomLanes<NeonLanes>(early.val[0], early.val[1], early.val[2], early.val[3], vzip1q_f32(t, t));
    const float32x4_t second =
        catmullRomLanes<NeonLanes>(late.val[0], late.val[1], late.val[2], late.val[3], vzip2q_f32(t, t));
    put(vuzp1q_f32(first, second), vuzp2q_f32(first, second), i);
  }
  // The four pairs of floats at a and at b: pair j of a in the low half of
  // register j, of b in the high half. (The pairs are read as 64-bit
  // elements, which AArch64 loads from any address of a float.)
  static float32x4x4_t pairs(const float* a, const float* b) {
    using Pair = float64_t [[gnu::may_alias]];
    float64x2x4_t v = vld4q_dup_f64(reinterpret_cast<const Pair*>(a));
    v = vld4q_lane_f64(reinterpret_cast<const Pair*>(b), v, 1);
    return {{vreinterpretq_f32_f64(v.val[0]), vreinterpretq_f32_f64(v.val[1]), vreinterpretq_f32_f64(v.val[2]),
             vreinterpretq_f32_f64(v.val[3])}};
  }
};

// Runs `four` on each whole group of four frames; returns how many frames
// that was, leaving the rest to the scalar loop.
template <class Four>
[[gnu::always_inline]] inline int resampleFours(int64_t position, int64_t step, int frames, const Four& four) {
  uint32x4_t fraction = fractionLanes(position, step);
  const uint32x4_t fractionStep = vdupq_n_u32(uint32_t(kLanes * step));
  const FirstTaps tap(step);
  int64_t p = position;
  int i = 0;
  for (; i + kLanes <= frames; i += kLanes, p += kLanes * step) {
    four(p, tap, fractionsOf(fraction), i);
    fraction = vaddq_u32(fraction, fractionStep);
  }
  return i;
}

void resampleNeonMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  const int i = resampleFours(position, step, frames, MonoFour<StoreFour>{data, {left}});
  resampleLoop<1, catmullRomFused>(data, position + int64_t(i) * step, step, left + i, right, frames - i);
}

void resampleAddNeonMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                         float* mixLeft, float* mixRight, int frames) {
  using Add = AddLanesGained<NeonLanes>;
  const Add add{vdupq_n_f32(gainLeft), vdupq_n_f32(gainRight), mixLeft, mixRight};
  const int i = resampleFours(position, step, frames, MonoFour<Add>{data, add});
  resampleAddLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gainLeft, gainRight, mixLeft + i,
                                         mixRight + i, frames - i);
}

void resampleAddNeonRamped(const float* data, int64_t position, int64_t step, const RampedGains& g, float* mixLeft,
                           float* mixRight, int frames) {
  const float firstLanes[kLanes] = {0.0f, 1.0f, 2.0f, 3.0f};
  const AddFourRamped add{vdupq_n_f32(g.left),
                          vdupq_n_f32(g.deltaLeft),
                          vdupq_n_f32(g.right),
                          vdupq_n_f32(g.deltaRight),
                          vaddq_f32(vdupq_n_f32(float(g.first + 1)), vld1q_f32(firstLanes)),
                          mixLeft,
                          mixRight};
  const int i = resampleFours(position, step, frames, MonoFour<AddFourRamped>{data, add});
  const RampedGains rest{g.left, g.deltaLeft, g.right, g.deltaRight, g.first + i};
  resampleAddRampedLoop<catmullRomFused>(data, position + int64_t(i) * step, step, rest, mixLeft + i, mixRight + i,
                                         frames - i);
}

void resampleNeonStereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  const int i = resampleFours(position, step, frames, StereoFour<StoreFourStereo>{data, {left, right}});
  resampleLoop<2, catmullRomFused>(data, position + int64_t(i) * step, step, left + i, right + i, frames - i);
}

void resampleAddNeonCentre(const float* data, int64_t position, int64_t step, float gain, float* mixCentre,
                           int frames) {
  using Add = AddLanesCentre<NeonLanes>;
  const int i = resampleFours(position, step, frames, MonoFour<Add>{data, Add{vdupq_n_f32(gain), mixCentre}});
  resampleAddCentreLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gain, mixCentre + i,
                                               frames - i);
}

void resampleAddNeonStereo(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                           float* mixLeft, float* mixRight, int frames) {
  const AddFourStereoGained add{vdupq_n_f32(gainLeft), vdupq_n_f32(gainRight), mixLeft, mixRight};
  const int i = resampleFours(position, step, frames, StereoFour<AddFourStereoGained>{data, add});
  resampleAddStereoLoop<catmullRomFused, true>(data, position + int64_t(i) * step, step, gainLeft, gainRight,
                                               mixLeft + i, mixRight + i, frames - i);
}

float catmullRomNeon(float xm1, float x0, float x1, float x2, float t) { return catmullRomFused(xm1, x0, x1, x2, t); }

// The gain stage and the interleave: the shared loops, vectorised for
// NEON by the compiler with the portable loops' operations (the project
// never lets it fuse on its own), so they give the portable output to the
// bit; only a voice at steady gains fuses, on purpose, as the resampling
// kernels that add do.
void addRampedNeon(const float* in, float* out, int frames, float gain, float delta) {
  addRampedLoop(in, out, frames, gain, delta);
}

void addSteadyStereoNeonFused(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames,
                              float gainLeft, float gainRight) {
  addSteadyStereoLoop<true>(inLeft, inRight, outLeft, outRight, frames, gainLeft, gainRight);
}

void addSteadyMonoNeonFused(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                            float gainRight) {
  addSteadyMonoLoop<true>(in, outLeft, outRight, frames, gainLeft, gainRight);
}

void addSteadyCentreNeonFused(const float* in, float* out, int frames, float gain) {
  addSteadyCentreLoop<true>(in, out, frames, gain);
}

void addGainedSampleNeonFused(float y, float gain, float* mix) { addGainedTo<true>(y, gain, mix); }

void addGainedFrameNeonFused(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight) {
  addGained<true>(y, gainLeft, gainRight, mixLeft, mixRight);
}

void addGainedStereoFrameNeonFused(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                                   float* mixRight) {
  addGainedTo<true>(left, gainLeft, mixLeft);
  addGainedTo<true>(right, gainRight, mixRight);
}

void interleaveClampedNeon(const float* left, const float* right, float* out, int frames) {
  interleaveClampedLoop(left, right, out, frames);
}

DUET_BLOCK_LOOP_KERNELS(, Neon)
DUET_INTERLEAVE_LIMITED_KERNEL(, Neon)

}  // namespace

constinit const MixKernels kNeonKernels = {
    .set = InstructionSet::Neon,
    .name = "neon",
    .resampleMono = resampleNeonMono,
    .resampleStereo = resampleNeonStereo,
    .resampleAddMono = resampleAddNeonMono,
    .resampleAddStereo = resampleAddNeonStereo,
    .resampleAddCentre = resampleAddNeonCentre,
    .resampleAddRamped = resampleAddNeonRamped,
    .interpolateFrame = catmullRomNeon,
    .addRamped = addRampedNeon,
    .addSteadyStereo = addSteadyStereoNeonFused,
    .addSteadyMono = addSteadyMonoNeonFused,
    .addSteadyCentre = addSteadyCentreNeonFused,
    .addGainedSample = addGainedSampleNeonFused,
    .addGainedFrame = addGainedFrameNeonFused,
    .addGainedStereoFrame = addGainedStereoFrameNeonFused,
    .clearBlock = clearBlockNeon,
    .addCentre = addCentreNeon,
    .spreadCentre = spreadCentreNeon,
    .stepPeaks = stepPeaksNeon,
    .holdGains = holdGainsNeon,
    .interleaveClamped = interleaveClampedNeon,
    .interleaveLimited = interleaveLimitedNeon,
    .interleaveSteps = interleaveStepsNeon,
    // The same polynomial in the same fused steps as the AVX2 table
    // (catmullRomFused), so the same bound against the portable loop.
    .maxDeviationFromPortable = 2e-6f,
};

}  // namespace duet::audio

#endif
