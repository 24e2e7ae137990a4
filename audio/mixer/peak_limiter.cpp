#include "mixer/peak_limiter.h"

#include <algorithm>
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

}  // namespace

// The smallest gain of the last `window` steps: a monotonic deque (each
// entry smaller than every entry behind it), in a ring of `window` entries,
// since no more can be in the window at once.
struct PeakLimiter::Hold {
  struct Entry {
    uint64_t step;
    float gain;
  };

  explicit Hold(int window) : window(window), entries(new Entry[size_t(window)]) {}

  // Adds the next step's gain; returns the smallest of the window.
  float push(float gain) {
    if (count > 0 && entries[size_t(first)].step + uint64_t(window) <= next) {
      first = (first + 1) % window;  // left the window
      --count;
    }
    while (count > 0 && back().gain >= gain) --count;
    entries[size_t((first + count) % window)] = {next, gain};
    ++count;
    ++next;
    return entries[size_t(first)].gain;
  }

  Entry& back() { return entries[size_t((first + count - 1) % window)]; }
  void clear() { first = count = 0; }

  const int window;
  std::unique_ptr<Entry[]> entries;
  int first = 0, count = 0;
  uint64_t next = 0;
};

PeakLimiter::PeakLimiter(int outputRate)
    : delaySteps_(stepsCovering(kAttackSeconds, outputRate) + 1),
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

void PeakLimiter::process(float* left, float* right, int frames) {
  while (frames > 0) {
    const int n = std::min(frames, kStepFrames - phase_);
    processWithinStep(left, right, n);
    left += n;
    right += n;
    frames -= n;
    phase_ += n;
    if (phase_ == kStepFrames) finishStep();
  }
}

// Frames [phase_, phase_ + frames) of the current step: each goes into the
// delay line, and the frame it displaces comes out at the ramped gain.
void PeakLimiter::processWithinStep(float* __restrict left, float* __restrict right, int frames) {
  float* __restrict delayedLeft = delayLeft_.get() + step_ * kStepFrames + phase_;
  float* __restrict delayedRight = delayRight_.get() + step_ * kStepFrames + phase_;
  float peak = stepPeak_;
  for (int i = 0; i < frames; ++i) peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
  stepPeak_ = peak;

  if (rampFrom_ == 1.0f && rampTo_ == 1.0f) {
    // Unity: the delayed frames as they are, not multiplied by 1.
    for (int i = 0; i < frames; ++i) {
      std::swap(left[i], delayedLeft[i]);
      std::swap(right[i], delayedRight[i]);
    }
    return;
  }
  const float delta = (rampTo_ - rampFrom_) / float(kStepFrames);
  for (int i = 0; i < frames; ++i) {
    const float gain = rampFrom_ + float(phase_ + i + 1) * delta;
    const float inLeft = left[i], inRight = right[i];
    left[i] = std::clamp(delayedLeft[i] * gain, -kCeiling, kCeiling);
    right[i] = std::clamp(delayedRight[i] * gain, -kCeiling, kCeiling);
    delayedLeft[i] = inLeft;
    delayedRight[i] = inRight;
  }
}

// A step is all in: its gain joins the hold, and the next step's output
// ramps to the mean of the latest gains.
void PeakLimiter::finishStep() {
  const float needed = stepPeak_ > kCeiling ? kCeiling / stepPeak_ : 1.0f;
  released_ = releasedGain(hold_->push(needed));
  recentGains_[size_t(recentNext_)] = released_;
  recentNext_ = (recentNext_ + 1) % attackSteps_;
  // Summed exactly (a few dozen floats of like size fit a double), then
  // rounded once, and rounding never crosses a float: so the mean is at
  // most the gain any frame it covers needs, and exactly 1 only when all are.
  double sum = 0.0;
  for (int i = 0; i < attackSteps_; ++i) sum += recentGains_[size_t(i)];
  rampFrom_ = rampTo_;
  rampTo_ = float(sum / attackSteps_);
  stepPeak_ = 0.0f;
  phase_ = 0;
  step_ = (step_ + 1) % delaySteps_;
}

// Down to the held gain at once (the attack's glide comes from the mean);
// up from it by the release, never past the held gain nor past 1.
float PeakLimiter::releasedGain(float held) const {
  const float rising = released_ + (1.0f + kReleaseOvershoot - released_) * releaseCoefficient_;
  return std::min({held, rising, 1.0f});
}

}  // namespace duet::audio
