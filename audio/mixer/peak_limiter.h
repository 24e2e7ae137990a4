// The mix bus's peak limiter: a brickwall limiter with a short look-ahead,
// linked across the two sides, between the summed voices and the block's
// clamp. Made on the caller's thread (it allocates there); everything else
// runs on the audio thread: no lock, allocation, free, log or I/O.
//
// How it works, per step of kStepFrames frames:
// - the step's peak (the larger side) gives the gain it needs to stay at
//   the ceiling, 1 when it is under it;
// - the deepest such gain of the last kHoldSeconds is held, so a steady
//   tone sees one constant gain (no ripple, no pumping) down to 50 Hz;
// - release: from a hold that ends the gain rises as a one-pole of
//   kReleaseSeconds aimed a little above unity and stops at exactly 1,
//   about 0.2 s from any depth;
// - attack: the gain applied is the mean of the last few steps' gains (of
//   one, at 48 kHz), ramped frame by frame between steps, so it glides
//   down over the look-ahead but its last step and reaches what a peak
//   needs before the peak is played.
// Every gain that goes into the mean is at most what each frame it meets
// needs (with a margin for float rounding), so no output frame passes the
// ceiling.
//
// What it promises a caller (the ceiling, the look-ahead, the output
// exactly the input, delayed, below the threshold; switching it off and
// on) is said once, at DuetAudio_SetLimiter in audio_engine_render.h;
// this is how it keeps those promises.
#pragma once

#include <algorithm>
#include <memory>

#include "mixer/block_loops.h"
#include "mixer/kernels/mix_kernels.h"

namespace duet::audio {

class PeakLimiter {
 public:
  // -1 dBFS: the threshold and the ceiling. A master-bus limiter's usual
  // ceiling, which keeps a converter's and a lossy encoder's overshoots
  // between samples clear of full scale.
  static constexpr float kCeiling = kLimiterCeiling;
  static constexpr int kStepFrames = kLimiterStepFrames;
  // At least this, in whole steps and two at the least: it is all the
  // latency the limiter adds, which press-to-sound pays.
  static constexpr double kLookAheadSeconds = 0.00125;
  static constexpr double kHoldSeconds = 0.010;
  static constexpr double kReleaseSeconds = 0.050;

  // Caller's thread: allocates the delay line and the hold for outputRate.
  explicit PeakLimiter(int outputRate);
  ~PeakLimiter();
  PeakLimiter(const PeakLimiter&) = delete;
  PeakLimiter& operator=(const PeakLimiter&) = delete;

  // The fixed delay from input to output: the look-ahead, 64 frames
  // (1.33 ms) at 48 kHz, of which the attack takes all but one step (a
  // step's gain is known once it is all in): 0.67 ms at 48 kHz.
  int latencyFrames() const { return delaySteps_ * kStepFrames; }

  // Audio thread: limits `frames` frames of the two sides into outLeft
  // and outRight (which may be left and right themselves); what comes out
  // is the input of latencyFrames() earlier. Any frame count, in any
  // split: the state runs on from one call to the next.
  void process(const MixKernels& kernels, const float* left, const float* right, float* outLeft, float* outRight,
               int frames);
  void process(const MixKernels& kernels, float* left, float* right, int frames) {
    process(kernels, left, right, left, right, frames);
  }
  // Audio thread: the same, clamped to [-1, 1] and interleaved into `out`,
  // as the kernels' interleaveClamped would after process(): the mixer's
  // last step. Each frame is gained as it is interleaved, straight from
  // the delay line or the input, so nothing is copied but the delay line's
  // new frames, once a call; the same output to the bit. Its loops run
  // through `kernels` (the mixer's table); every table gives the same
  // output.
  void processInterleaved(const MixKernels& kernels, const float* left, const float* right, float* out, int frames);

  // Audio thread: forgets everything heard (silence in the delay line,
  // unity gain), as if just made.
  void reset();

 private:
  struct Hold;

  // The most frames planned at once: the mixer's passes are no longer.
  static constexpr int kPlanFrames = 1024;
  static constexpr int kMaxRuns = kPlanFrames / kStepFrames + 3;

  int planned(int frames) const { return std::min(frames, kPlanFrames - phase_); }
  int plan(const MixKernels& kernels, const float* left, const float* right, int frames);
  LimitedSteps rampWholeSteps(const MixKernels& kernels, const float* left, const float* right, int frames);
  bool staysAtRest(int steps) const;
  void interleaveAtRest(const MixKernels& kernels, const float* left, const float* right, float* out, int frames) const;
  void keep(const float* left, const float* right, int frames);
  // The gains a finished step moves on.
  struct Ramp {
    float released, from, to;
  };
  // The attack's ring of the latest gains, and its oldest entry.
  struct Recent {
    float* gains;
    int next;
  };
  void finishStep(float held);
  void finish(Ramp& ramp, Recent& recent, float held) const;
  float releasedGain(float released, float held) const;

  const int delaySteps_;   // look-ahead in steps
  const int attackSteps_;  // gains averaged: delaySteps_ - 1
  const float releaseCoefficient_;
  // The last latencyFrames() frames of the input, oldest first.
  std::unique_ptr<float[]> delayLeft_, delayRight_;
  std::unique_ptr<float[]> recentGains_;  // attackSteps_, a ring
  std::unique_ptr<Hold> hold_;
  // A call's plan: its steps' peaks, what the hold makes of the gains
  // the steps it completes need, the runs of its output, or for whole
  // steps their ramp's points.
  std::unique_ptr<float[]> peaks_, held_;
  std::unique_ptr<LimitedRun[]> runs_;
  std::unique_ptr<float[]> rampPoints_;
  // process()'s input, kept while its output overwrites it.
  std::unique_ptr<float[]> inputLeft_, inputRight_;

  int phase_ = 0;       // frames of the current step already in
  int recentNext_ = 0;  // recentGains_'s oldest entry
  float stepPeak_ = 0;  // the current step's peak so far
  float released_ = 1;  // the held gain after release
  float rampFrom_ = 1;  // the output's gain at the current step's start...
  float rampTo_ = 1;    // ...and at its end
};

}  // namespace duet::audio
