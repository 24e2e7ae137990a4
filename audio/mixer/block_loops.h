// The block's own loops, run once a pass whatever the voices: the
// accumulators cleared, the centre's sum added into (or spread as) both
// sides, and the limiter's (peak_limiter.h) step peaks and its gained,
// clamped interleave. Written once and compiled for each instruction set
// by the kernel files (kernels/), like the gain stage's (gain_stage.h): the
// mixer and the limiter call them through the kernel table. None rounds
// differently on any set (a maximum, a sum, products and sums of the same
// operands, unfused), so every table gives the same output to the bit.
// Real-time.
#pragma once

#include <algorithm>
#include <cmath>

#include "mixer/kernels/mix_kernels.h"

namespace duet::audio {

// The limiter's step (PeakLimiter::kStepFrames): the run length the
// limiter's loops are unrolled for.
inline constexpr int kLimiterStepFrames = 32;
// Its threshold and ceiling (PeakLimiter::kCeiling), -1 dBFS.
inline constexpr float kLimiterCeiling = 0.891250938f;
// The gain a step needs is taken this much smaller (16 units in the last
// place, 8e-6 dB), more than float rounding can add on the way to a frame:
// the quotient, the ramp between two gains (up to five roundings, from the
// middle of a step) and the product with the frame add fewer than eight.
// So a frame that comes out is never past the ceiling, with no clamp.
inline constexpr float kLimiterRoundingMargin = 1.0f - 0x1p-20f;

[[gnu::always_inline]] inline void clearBlockLoop(float* __restrict accumulator, int frames) {
  for (int i = 0; i < frames; ++i) accumulator[i] = 0.0f;
}

[[gnu::always_inline]] inline void addCentreLoop(const float* __restrict centre, float* __restrict left,
                                                 float* __restrict right, int frames) {
  for (int i = 0; i < frames; ++i) {
    left[i] += centre[i];
    right[i] += centre[i];
  }
}

// Both sides as cleared sides and then addCentreLoop give them: 0 + the
// centre (which turns a -0 into +0).
[[gnu::always_inline]] inline void spreadCentreLoop(const float* __restrict centre, float* __restrict left,
                                                    float* __restrict right, int frames) {
  for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.0f + centre[i];
}

// The comparison as the vector max instruction makes it (where std::max
// orders its operands the other way round).
[[gnu::always_inline]] inline float larger(float a, float b) { return a > b ? a : b; }

// The larger of frame[i] and frame[i + Width / 2] into frame[i], and so on
// down to four frames.
template <int Width>
[[gnu::always_inline]] inline void foldHalves(float* __restrict frame) {
  if constexpr (Width > 4) {
    for (int i = 0; i < Width / 2; ++i) frame[i] = larger(frame[i], frame[i + Width / 2]);
    foldHalves<Width / 2>(frame);
  }
}

// The largest magnitude on either side of N frames when N is not 0 (a
// power of two, at most kLimiterStepFrames: the compiler then unrolls and
// vectorises the loops whole), else of n.
template <int N>
[[gnu::always_inline]] inline float peakLoop(const float* __restrict left, const float* __restrict right, int n) {
  static_assert(N <= kLimiterStepFrames && (N & (N - 1)) == 0 && N != 2);
  const int frames = N ? N : n;
  float frame[kLimiterStepFrames];
  for (int i = 0; i < frames; ++i) frame[i] = larger(std::fabs(left[i]), std::fabs(right[i]));
  if constexpr (N != 0) {
    // Folded in halves, which stays in whole vectors at any width.
    foldHalves<N>(frame);
    return larger(larger(frame[0], frame[1]), larger(frame[2], frame[3]));
  } else {
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i) peak = larger(peak, frame[i]);
    return peak;
  }
}

// The largest magnitude on either side of each limiter step's frames in
// a run: peaks[0] of the first min(first, frames) frames (the rest of a
// step under way), then one a whole step, the last of what is left.
// `peakOfStep` is the kernel file's peakLoop for a step's frames: a call
// of its own, where the compiler keeps the whole step's fold in vectors.
template <class PeakOfStep>
[[gnu::always_inline]] inline void stepPeaksLoop(const float* left, const float* right, int first, int frames,
                                                 float* peaks, PeakOfStep peakOfStep) {
  int at = 0;
  for (int n = first < frames ? first : frames; at < frames; n = kLimiterStepFrames) {
    if (n > frames - at) n = frames - at;
    *peaks++ = peakOfStep(left + at, right + at, n);
    at += n;
  }
}

// The gain each of `steps` peaks needs to stay at the ceiling, 1 when it
// is under it, into needed. The quotient is taken whatever the peak (of at
// least the ceiling, so that it is finite): three loops of vector
// operations, the divisor, the quotient, the choice. (Written as one, the
// compiler gives each step a branch and a division of its own.)
[[gnu::always_inline]] inline void neededGainsLoop(const float* __restrict peaks, int steps, float* __restrict needed) {
  for (int i = 0; i < steps; ++i) needed[i] = larger(peaks[i], kLimiterCeiling);
  for (int i = 0; i < steps; ++i) needed[i] = kLimiterCeiling / needed[i] * kLimiterRoundingMargin;
  for (int i = 0; i < steps; ++i) needed[i] = peaks[i] > kLimiterCeiling ? needed[i] : 1.0f;
}

[[gnu::always_inline]] inline float smaller(float a, float b) { return b < a ? b : a; }

// The limiter's hold for `steps` steps of these peaks: their gains go
// into row after its first window - 1 (the latest steps' gains before
// them, oldest first), held[i] is the smallest gain of the window that
// ends with step i, and the row's latest window - 1 gains lead it for the
// next call. By doubling spans: the smallest of each 2, 4, 8... from
// every place, each pass one vector loop over the row (into spans, two
// rows' room, in turn), until a span covers half the window; then two
// overlapping spans cover it. The gains are never NaN, so the smallest
// comes out the same whatever the order of comparisons.
[[gnu::always_inline]] inline void holdGainsLoop(const float* peaks, int steps, float* row, int window, float* spans,
                                                 float* held) {
  neededGainsLoop(peaks, steps, row + window - 1);
  const int length = window - 1 + steps;
  const float* from = row;
  int span = 1;
  for (int pass = 0; 2 * span <= window; ++pass, span *= 2) {
    float* __restrict to = spans + (pass % 2) * length;
    const float* __restrict in = from;
    for (int i = 0; i + 2 * span <= length; ++i) to[i] = smaller(in[i], in[i + span]);
    from = to;
  }
  const float* __restrict in = from;
  float* __restrict out = held;
  for (int i = 0; i < steps; ++i) out[i] = smaller(in[i], in[i + window - span]);
  std::copy(row + steps, row + steps + window - 1, row);
}

// One run's frames gained by from + (offset + i + 1) * delta, clamped to
// [-1, 1], interleaved.
template <int N>
[[gnu::always_inline]] inline void interleaveGainedLoop(const float* __restrict left, const float* __restrict right,
                                                        float* __restrict out, int n, float from, float delta,
                                                        int offset) {
  for (int i = 0; i < (N ? N : n); ++i) {
    const float gain = from + float(offset + i + 1) * delta;
    out[2 * i] = std::clamp(left[i] * gain, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(right[i] * gain, -1.0f, 1.0f);
  }
}

[[gnu::always_inline]] inline void interleaveLimitedLoop(const LimitedRun* runs, int count, float* out) {
  for (int r = 0; r < count; ++r) {
    const LimitedRun& run = runs[r];
    if (run.frames == kLimiterStepFrames && run.offset == 0)
      interleaveGainedLoop<kLimiterStepFrames>(run.left, run.right, out, run.frames, run.from, run.delta, 0);
    else
      interleaveGainedLoop<0>(run.left, run.right, out, run.frames, run.from, run.delta, run.offset);
    out += 2 * run.frames;
  }
}

// The limiter's whole steps (LimitedSteps) as runs, one a step, each
// through `wholeStep`, the kernel file's loop for a run of a step's whole
// frames.
template <class WholeStep>
[[gnu::always_inline]] inline void interleaveStepsLoop(const LimitedSteps& steps, float* out, WholeStep wholeStep) {
  for (int s = 0; s < steps.steps; ++s) {
    const bool delayed = s < steps.delayedSteps;
    const int frame = (delayed ? s : s - steps.delayedSteps) * kLimiterStepFrames;
    const float from = steps.ramp[s], to = steps.ramp[s + 1];
    wholeStep(LimitedRun{(delayed ? steps.delayedLeft : steps.left) + frame,
                         (delayed ? steps.delayedRight : steps.right) + frame, kLimiterStepFrames, 0, from,
                         (to - from) / float(kLimiterStepFrames)},
              out + 2 * s * kLimiterStepFrames);
  }
}

// The kernels of these loops for one kernel file: each named with the
// file's suffix (clearBlockAvx2, ...), each declared with `attributes`
// (the file's instruction set). A limiter step's whole frames (the common
// case) go through the loop of that fixed length, any other count through
// the general one. The clear stays a loop of stores: GCC would make it a
// call of memset, which for a pass's few kilobytes takes a string
// instruction, no faster here and counted a byte at a time by the
// instruction counts the mixer is measured by (callgrind), where it would
// hide the mixer's own figures. (Clang has no such switch, nor the
// attribute; the benchmarks are GCC's.)
#if defined(__clang__)
#define DUET_KEEP_STORE_LOOP
#else
#define DUET_KEEP_STORE_LOOP [[gnu::optimize("no-tree-loop-distribute-patterns")]]
#endif
#define DUET_BLOCK_LOOP_KERNELS(attributes, suffix)                                                                 \
  attributes DUET_KEEP_STORE_LOOP void clearBlock##suffix(float* accumulator, int frames) {                         \
    clearBlockLoop(accumulator, frames);                                                                            \
  }                                                                                                                 \
  attributes void addCentre##suffix(const float* centre, float* left, float* right, int frames) {                   \
    addCentreLoop(centre, left, right, frames);                                                                     \
  }                                                                                                                 \
  attributes void spreadCentre##suffix(const float* centre, float* left, float* right, int frames) {                \
    spreadCentreLoop(centre, left, right, frames);                                                                  \
  }                                                                                                                 \
  [[gnu::noinline]] attributes static float peakOfStep##suffix(const float* left, const float* right, int frames) { \
    return frames == kLimiterStepFrames ? peakLoop<kLimiterStepFrames>(left, right, frames)                         \
                                        : peakLoop<0>(left, right, frames);                                         \
  }                                                                                                                 \
  attributes void stepPeaks##suffix(const float* left, const float* right, int first, int frames, float* peaks) {   \
    stepPeaksLoop(left, right, first, frames, peaks, peakOfStep##suffix);                                           \
  }                                                                                                                 \
  attributes void holdGains##suffix(const float* peaks, int steps, float* row, int window, float* spans,            \
                                    float* held) {                                                                  \
    holdGainsLoop(peaks, steps, row, window, spans, held);                                                          \
  }

// The limiter's gained interleaves, for a file that has no faster ones of
// its own.
#define DUET_INTERLEAVE_LIMITED_KERNEL(attributes, suffix)                                                   \
  attributes void interleaveLimited##suffix(const LimitedRun* runs, int count, float* out) {                 \
    interleaveLimitedLoop(runs, count, out);                                                                 \
  }                                                                                                          \
  attributes void interleaveSteps##suffix(const LimitedSteps& steps, float* out) {                           \
    interleaveStepsLoop(steps, out, [](const LimitedRun& run, float* to) attributes {                        \
      interleaveGainedLoop<kLimiterStepFrames>(run.left, run.right, to, run.frames, run.from, run.delta, 0); \
    });                                                                                                      \
  }

}  // namespace duet::audio
