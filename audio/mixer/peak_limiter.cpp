#include "mixer/peak_limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace duet::audio {
namespace {

int stepsCovering(double seconds, int outputRate) {
  return std::max(1, int(std::ceil(seconds * outputRate / PeakLimiter::kStepFrames)));
}

// Aiming the release this far above unity makes it land on 1 in a finite
// time, with no step at the end: about 4 release times from any depth.
constexpr float kReleaseOvershoot = 0.01f;

// The gain a step needs is taken this much smaller (16 units in the last
// place, 8e-6 dB), more than float rounding can add on the way to a frame:
// the quotient, the ramp between two gains (up to five roundings, from the
// middle of a step) and the product with the frame add fewer than eight.
// So a frame that comes out is never past the ceiling, with no clamp.
constexpr float kRoundingMargin = 1.0f - 0x1p-20f;

}  // namespace

// The smallest gain of the last `window` steps: a monotonic deque (each
// entry smaller than every entry behind it) in a ring of at least `window`
// entries (no more can be in the window at once), a power of two so that
// its indices wrap by a mask.
struct PeakLimiter::Hold {
  struct Entry {
    uint64_t step;
    float gain;
  };

  explicit Hold(int window) : window(uint64_t(window)), mask(std::bit_ceil(unsigned(window)) - 1),
                              entries(new Entry[mask + 1]) {}

  // Adds the next step's gain; returns the smallest of the window.
  float push(float gain) {
    if (first != last && entries[first & mask].step + window <= next) ++first;  // left the window
    while (first != last && entries[(last - 1) & mask].gain >= gain) --last;
    entries[last++ & mask] = {next++, gain};
    return entries[first & mask].gain;
  }

  void clear() { first = last = 0; }

  const uint64_t window;
  const unsigned mask;
  std::unique_ptr<Entry[]> entries;
  unsigned first = 0, last = 0;  // entries [first, last), wrapped
  uint64_t next = 0;
};

PeakLimiter::PeakLimiter(int outputRate)
    : delaySteps_(std::max(2, stepsCovering(kLookAheadSeconds, outputRate))),
      attackSteps_(delaySteps_ - 1),
      releaseCoefficient_(float(-std::expm1(-double(kStepFrames) / (kReleaseSeconds * outputRate)))),
      delayLeft_(new float[size_t(delaySteps_) * kStepFrames]),
      delayRight_(new float[size_t(delaySteps_) * kStepFrames]),
      recentGains_(new float[size_t(attackSteps_)]),
      // The hold must cover the look-ahead for the ceiling to hold.
      hold_(std::make_unique<Hold>(std::max(delaySteps_, stepsCovering(kHoldSeconds, outputRate)))) {
  reset();
}

PeakLimiter::~PeakLimiter() = default;

void PeakLimiter::reset() {
  const size_t delayFrames = size_t(delaySteps_) * kStepFrames;
  std::fill(delayLeft_.get(), delayLeft_.get() + delayFrames, 0.0f);
  std::fill(delayRight_.get(), delayRight_.get() + delayFrames, 0.0f);
  std::fill(recentGains_.get(), recentGains_.get() + attackSteps_, 1.0f);
  hold_->clear();
  phase_ = step_ = recentNext_ = 0;
  stepPeak_ = 0.0f;
  released_ = rampFrom_ = rampTo_ = 1.0f;
}

// Frames [phase_, phase_ + n) of the current step: each goes into the
// delay line, and the frame it displaces comes out at the ramped gain.
void PeakLimiter::processWithinStep(const MixKernels& kernels, float* left, float* right, int n) {
  float* delayedLeft = delayLeft_.get() + step_ * kStepFrames + phase_;
  float* delayedRight = delayRight_.get() + step_ * kStepFrames + phase_;
  stepPeak_ = larger(stepPeak_, kernels.peak(left, right, n));
  if (rampFrom_ == 1.0f && rampTo_ == 1.0f) {
    // Unity: the delayed frames as they are, not multiplied by 1.
    kernels.exchange(left, delayedLeft, n);
    kernels.exchange(right, delayedRight, n);
    return;
  }
  const float delta = (rampTo_ - rampFrom_) / float(kStepFrames);
  const float from = rampFrom_ + float(phase_) * delta;
  kernels.exchangeGained(left, delayedLeft, n, from, delta);
  kernels.exchangeGained(right, delayedRight, n, from, delta);
}

void PeakLimiter::process(const MixKernels& kernels, float* left, float* right, int frames) {
  while (frames > 0) {
    // The mixer's chunks are whole steps, so the kernels mostly see a whole
    // step, the length their loops are unrolled for.
    const int n = std::min(frames, kStepFrames - phase_);
    processWithinStep(kernels, left, right, n);
    left += n;
    right += n;
    frames -= n;
    phase_ += n;
    if (phase_ == kStepFrames) finishStep();
  }
}

// A step is all in: its gain joins the hold, and the next step's output
// ramps to the mean of the latest gains.
void PeakLimiter::finishStep() {
  const float needed = stepPeak_ > kCeiling ? kCeiling / stepPeak_ * kRoundingMargin : 1.0f;
  released_ = releasedGain(hold_->push(needed));
  recentGains_[size_t(recentNext_)] = released_;
  if (++recentNext_ == attackSteps_) recentNext_ = 0;
  // Summed exactly (a few dozen floats of like size fit a double), then
  // rounded once, and rounding never crosses a float: so the mean is at
  // most the gain any frame it covers needs, and exactly 1 only when all are.
  double sum = 0.0;
  for (int i = 0; i < attackSteps_; ++i) sum += recentGains_[size_t(i)];
  rampFrom_ = rampTo_;
  rampTo_ = float(sum / attackSteps_);
  stepPeak_ = 0.0f;
  phase_ = 0;
  if (++step_ == delaySteps_) step_ = 0;
}

// Down to the held gain at once (the attack's glide comes from the mean);
// up from it by the release, never past the held gain nor past 1.
float PeakLimiter::releasedGain(float held) const {
  const float rising = released_ + (1.0f + kReleaseOvershoot - released_) * releaseCoefficient_;
  return std::min(held, std::min(rising, 1.0f));
}

}  // namespace duet::audio
