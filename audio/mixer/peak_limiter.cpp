#include "mixer/peak_limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace duet::audio {
namespace {

int stepsCovering(double seconds, int outputRate) {
  return std::max(1, int(std::ceil(seconds * outputRate / PeakLimiter::kStepFrames)));
}

// Aiming the release this far above unity makes it land on 1 in a finite
// time, with no step at the end: about 4 release times from any depth.
constexpr float kReleaseOvershoot = 0.01f;

}  // namespace

// The smallest gain of the last `window` steps, for many steps at once:
// a row of the latest window - 1 steps' gains, oldest first, 1 where no
// step has been yet (no gain is above 1), which a call's new gains follow.
// The steps' gains do not depend on one another, so a call's are held
// together, as a sliding minimum over the row (the kernels' holdGains:
// vector operations, with no branch that depends on the gains and no
// chain from step to step; four passes for a window of 15 where one pass
// a place in it took fourteen).
struct PeakLimiter::Hold {
  Hold(int window, int mostSteps)
      : window(window),
        row(new float[size_t(window - 1 + mostSteps)]),
        spans(new float[2 * size_t(window - 1 + mostSteps)]) {
    clear();
  }

  // Adds the gains that `count` steps of these peaks need; held[i] is the
  // smallest of the window that ends with the i-th.
  void push(const MixKernels& kernels, const float* peaks, int count, float* held) {
    if (count > 0) kernels.holdGains(peaks, count, row.get(), window, spans.get(), held);
  }

  void clear() { std::fill(row.get(), row.get() + window - 1, 1.0f); }

  const int window;
  std::unique_ptr<float[]> row;
  std::unique_ptr<float[]> spans;  // holdGains' passes
};

PeakLimiter::PeakLimiter(int outputRate)
    : delaySteps_(std::max(2, stepsCovering(kLookAheadSeconds, outputRate))),
      attackSteps_(delaySteps_ - 1),
      releaseCoefficient_(float(-std::expm1(-double(kStepFrames) / (kReleaseSeconds * outputRate)))),
      delayLeft_(new float[size_t(delaySteps_) * kStepFrames]),
      delayRight_(new float[size_t(delaySteps_) * kStepFrames]),
      recentGains_(new float[size_t(attackSteps_)]),
      // The hold must cover the look-ahead for the ceiling to hold.
      hold_(std::make_unique<Hold>(std::max(delaySteps_, stepsCovering(kHoldSeconds, outputRate)), kMaxRuns)),
      peaks_(new float[kMaxRuns]),
      held_(new float[kMaxRuns]),
      runs_(new LimitedRun[kMaxRuns]),
      rampPoints_(new float[kMaxRuns + 1]),
      inputLeft_(new float[kPlanFrames]),
      inputRight_(new float[kPlanFrames]) {
  reset();
}

PeakLimiter::~PeakLimiter() = default;

void PeakLimiter::reset() {
  const size_t delayFrames = size_t(latencyFrames());
  std::fill(delayLeft_.get(), delayLeft_.get() + delayFrames, 0.0f);
  std::fill(delayRight_.get(), delayRight_.get() + delayFrames, 0.0f);
  std::fill(recentGains_.get(), recentGains_.get() + attackSteps_, 1.0f);
  hold_->clear();
  phase_ = recentNext_ = 0;
  stepPeak_ = 0.0f;
  released_ = rampFrom_ = rampTo_ = 1.0f;
}

// Plans `frames` frames (at most planned()): each step's peak goes in,
// and its output frames, the delay line's up to its end and then the
// input's, become runs at the step's ramp, from where the step stands
// (phase_). Returns the runs.
int PeakLimiter::plan(const MixKernels& kernels, const float* left, const float* right, int frames) {
  kernels.stepPeaks(left, right, kStepFrames - phase_, frames, peaks_.get());
  // The gain each step that the call completes needs, and what the hold
  // makes of them, all at once: they depend on the peaks alone. The
  // peaks of the steps it completes go over the peaks read, never ahead.
  float* finished = peaks_.get();
  int finishing = 0;
  for (int at = 0, step = 0, phase = phase_; at < frames; ++step) {
    const int n = std::min(frames - at, kStepFrames - phase);
    const float peak = larger(step == 0 ? stepPeak_ : 0.0f, peaks_[size_t(step)]);
    at += n;
    phase += n;
    if (phase == kStepFrames) {
      finished[finishing++] = peak;
      phase = 0;
    } else {
      stepPeak_ = peak;  // a step left under way, its peak so far
    }
  }
  hold_->push(kernels, finished, finishing, held_.get());
  // The output, step by step: each step's frames at the ramp the steps
  // before it left.
  const int latency = latencyFrames();
  int count = 0;
  for (int at = 0, finished = 0; at < frames;) {
    const int n = std::min(frames - at, kStepFrames - phase_);
    // At unity delta is 0 and from 1: the frames as they are.
    const float delta = (rampTo_ - rampFrom_) / float(kStepFrames);
    const float from = rampFrom_ + float(phase_) * delta;
    for (int done = 0; done < n;) {
      const int frame = at + done;
      const bool delayed = frame < latency;
      const int m = delayed ? std::min(n - done, latency - frame) : n - done;
      runs_[size_t(count++)] = {delayed ? delayLeft_.get() + frame : left + (frame - latency),
                                delayed ? delayRight_.get() + frame : right + (frame - latency),
                                m,
                                done,
                                from,
                                delta};
      done += m;
    }
    at += n;
    phase_ += n;
    if (phase_ == kStepFrames) {
      finishStep(held_[size_t(finished++)]);
      phase_ = 0;
    }
  }
  if (phase_ == 0) stepPeak_ = 0.0f;
  return count;
}

// The mixer's case: whole steps from a step's start. Each step's output
// ramps from the gain the step before left to the next, so the steps'
// ramps are one line of points: the steps' peaks, their hold, and then a
// point a step, which the kernels' interleaveSteps gains the steps by.
LimitedSteps PeakLimiter::rampWholeSteps(const MixKernels& kernels, const float* left, const float* right, int frames) {
  const int steps = frames / kStepFrames;
  hold_->push(kernels, peaks_.get(), steps, held_.get());
  // The state the steps move on, in locals: the points written in between
  // are not taken to change it, so it stays in registers.
  Ramp ramp = {released_, rampFrom_, rampTo_};
  Recent recent = {recentGains_.get(), recentNext_};
  float* __restrict points = rampPoints_.get();
  const float* __restrict held = held_.get();
  // A step starts where the one before ended (finish() moves `from` to
  // `to`, or leaves both at 1).
  points[0] = ramp.from;
  for (int step = 0; step < steps; ++step) {
    points[step + 1] = ramp.to;
    finish(ramp, recent, held[step]);
  }
  released_ = ramp.released;
  rampFrom_ = ramp.from;
  rampTo_ = ramp.to;
  recentNext_ = recent.next;
  stepPeak_ = 0.0f;
  return {delayLeft_.get(), delayRight_.get(), std::min(steps, delaySteps_), left, right, points, steps};
}

// At rest (the ramp and the release at 1; the release is at most the
// latest step's hold, so every gain the hold keeps is 1 too) whole steps
// whose peaks all stay at or under the ceiling change nothing: each needs
// a gain of 1, the hold keeps 1, and a step at rest whose hold is 1 moves
// nothing (finish()). (A NaN peak, which needs no gain either, goes the
// long way.)
bool PeakLimiter::staysAtRest(int steps) const {
  if (!(released_ == 1.0f && rampFrom_ == 1.0f && rampTo_ == 1.0f)) return false;
  bool under = true;
  for (int step = 0; step < steps; ++step) under &= peaks_[size_t(step)] <= kCeiling;
  return under;
}

// Such steps' output: the frames of the delay line and then the input's,
// as they are, clamped (as every gain 1 leaves them).
void PeakLimiter::interleaveAtRest(const MixKernels& kernels, const float* left, const float* right, float* out,
                                   int frames) const {
  const int delayed = std::min(frames, latencyFrames());
  kernels.interleaveClamped(delayLeft_.get(), delayRight_.get(), out, delayed);
  kernels.interleaveClamped(left, right, out + 2 * size_t(delayed), frames - delayed);
}

// After a call's output: its input's last frames become the delay line.
void PeakLimiter::keep(const float* left, const float* right, int frames) {
  const int latency = latencyFrames();
  for (auto [in, delay] : {std::pair{left, delayLeft_.get()}, std::pair{right, delayRight_.get()}}) {
    if (frames >= latency) {
      std::copy(in + frames - latency, in + frames, delay);
    } else {
      std::copy(delay + frames, delay + latency, delay);
      std::copy(in, in + frames, delay + latency - frames);
    }
  }
}

void PeakLimiter::processInterleaved(const MixKernels& kernels, const float* left, const float* right, float* out,
                                     int frames) {
  while (frames > 0) {
    const int n = planned(frames);
    if (phase_ == 0 && n % kStepFrames == 0) {
      kernels.stepPeaks(left, right, kStepFrames, n, peaks_.get());
      if (staysAtRest(n / kStepFrames))
        interleaveAtRest(kernels, left, right, out, n);
      else
        kernels.interleaveSteps(rampWholeSteps(kernels, left, right, n), out);
    } else {
      kernels.interleaveLimited(runs_.get(), plan(kernels, left, right, n), out);
    }
    keep(left, right, n);
    left += n;
    right += n;
    out += 2 * size_t(n);
    frames -= n;
  }
}

void PeakLimiter::process(const MixKernels& kernels, const float* left, const float* right, float* outLeft,
                          float* outRight, int frames) {
  while (frames > 0) {
    const int n = planned(frames);
    // The output may be the input: the runs read a copy.
    std::copy(left, left + n, inputLeft_.get());
    std::copy(right, right + n, inputRight_.get());
    const int count = plan(kernels, inputLeft_.get(), inputRight_.get(), n);
    for (int r = 0, at = 0; r < count; at += runs_[size_t(r)].frames, ++r) {
      const LimitedRun& run = runs_[size_t(r)];
      for (int i = 0; i < run.frames; ++i) {
        const float gain = run.from + float(run.offset + i + 1) * run.delta;
        outLeft[at + i] = run.left[i] * gain;
        outRight[at + i] = run.right[i] * gain;
      }
    }
    keep(inputLeft_.get(), inputRight_.get(), n);
    left += n;
    right += n;
    outLeft += n;
    outRight += n;
    frames -= n;
  }
}

// A step is all in, and the hold made `held` of its gain: the next
// step's output ramps to the mean of the latest gains.
void PeakLimiter::finishStep(float held) {
  Ramp ramp = {released_, rampFrom_, rampTo_};
  Recent recent = {recentGains_.get(), recentNext_};
  finish(ramp, recent, held);
  released_ = ramp.released;
  rampFrom_ = ramp.from;
  rampTo_ = ramp.to;
  recentNext_ = recent.next;
}

// finishStep's work on a ramp and a ring held in values, which a loop
// over steps keeps in registers.
inline void PeakLimiter::finish(Ramp& ramp, Recent& recent, float held) const {
  // At rest (every gain 1, no release under way) a step whose hold is 1
  // changes nothing.
  // (No gain is above 1, so the smallest is 1 only when all are.)
  if (std::min(std::min(held, ramp.released), std::min(ramp.from, ramp.to)) == 1.0f) return;
  ramp.released = releasedGain(ramp.released, held);
  ramp.from = ramp.to;
  if (attackSteps_ == 1) {
    // The mean of one, as the sum below would give it; a ring of one is
    // never read.
    ramp.to = ramp.released;
  } else {
    float* recentGains = recent.gains;
    recentGains[recent.next] = ramp.released;
    if (++recent.next == attackSteps_) recent.next = 0;
    // Summed exactly (a few dozen floats of like size fit a double), then
    // rounded once, and rounding never crosses a float: so the mean is at
    // most the gain any frame it covers needs, and exactly 1 only when all
    // are.
    double sum = 0.0;
    for (int i = 0; i < attackSteps_; ++i) sum += recentGains[i];
    ramp.to = float(sum / attackSteps_);
  }
}

// Down to the held gain at once (the attack's glide comes from the mean);
// up from it by the release, never past the held gain nor past 1.
float PeakLimiter::releasedGain(float released, float held) const {
  // The rise never falls below where it starts, so a hold at or below
  // that is the answer as it stands: a branch the processor predicts
  // while a gain holds or falls, where the arithmetic would make each
  // step wait on the one before.
  if (held <= released) [[likely]]
    return held;
  const float rising = released + (1.0f + kReleaseOvershoot - released) * releaseCoefficient_;
  return std::min(held, std::min(rising, 1.0f));
}

}  // namespace duet::audio
