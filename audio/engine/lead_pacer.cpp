#include "engine/lead_pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace duet::audio {
namespace {

using Clock = LeadPacer::Clock;

Clock::duration framesTime(uint64_t frames, int rate) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / double(rate)));
}

}  // namespace

LeadPacer::LeadPacer(uint32_t deviceFrames, int rate, uint32_t most)
    : deviceFrames_(deviceFrames),
      period_(framesTime(deviceFrames, rate)),
      most_(std::max<Clock::duration>(framesTime(std::max(most, deviceFrames), rate), kGuard)),
      cushion_(most_) {}

void LeadPacer::pushed(uint64_t written, Clock::time_point at) {
  pushes_[size_t(pushCount_++ % pushes_.size())] = Push{written, at};
}

// The first push that reached the frame; a frame past every push is not
// queued yet (a miss). One older than the pushes remembered was queued by
// the oldest of them, at the latest.
Clock::time_point LeadPacer::pushTime(uint64_t frame, Clock::time_point after) const {
  const uint64_t kept = std::min<uint64_t>(pushCount_, pushes_.size());
  for (uint64_t i = pushCount_ - kept; i < pushCount_; ++i) {
    const Push& push = pushes_[size_t(i % pushes_.size())];
    if (push.written >= frame) return push.at;
  }
  return after;
}

void LeadPacer::took(const AppSoundQueue::Take& take, uint64_t misses) {
  if (take.at == 0 || (seen_ && take.at == last_.at)) return;
  last_ = take;
  const Clock::time_point at{Clock::duration(take.at)};
  follow(at);
  seen_ = true;
  Clock::duration margin = at - pushTime(take.end, at + kGuard);
  if (misses != misses_) margin = std::min<Clock::duration>(margin, -kGuard);
  misses_ = misses;
  adapt(margin, at);
}

// The device's schedule: a take on time moves it on by the blocks' time
// since, one that comes early moves it back to itself, one that comes late
// moves it no later than the schedule and a little drift (so a device
// whose clock runs slow is followed).
void LeadPacer::follow(Clock::time_point at) {
  if (!seen_) {
    due_ = at;
    return;
  }
  const double periods = std::chrono::duration<double>(at - due_) / std::chrono::duration<double>(period_);
  const int64_t blocks = std::max<int64_t>(1, std::llround(periods));
  due_ = std::min(at, due_ + blocks * (period_ + period_ / kDriftShare));
}

// Held only where the cushion did grow: one at the most already (a new
// output's, whose device may take its first blocks in a burst) shrinks on.
void LeadPacer::adapt(Clock::duration margin, Clock::time_point at) {
  if (margin < kGuard) {
    if (cushion_ < most_) grew_ = at;
    cushion_ = std::min<Clock::duration>(cushion_ + (kGuard - margin), most_);
  } else if (at - grew_ >= kHold) {
    cushion_ = std::max<Clock::duration>(cushion_ - (margin - kGuard) / 64, kGuard);
  }
}

// A thread that woke late may render late by as much.
void LeadPacer::woke(Clock::duration late, Clock::time_point at) {
  if (late + kGuard <= cushion_) return;
  cushion_ = std::min(late + kGuard, most_);
  grew_ = at;
}

// A take a device block after the newest one on the schedule, or now when
// it is late.
Clock::time_point LeadPacer::nextTake(Clock::time_point now) const { return std::max(due_ + period_, now); }

// The takes due before the cushion from now is over, each a device block
// (a cushion of one block's time asks for one block ahead, not two).
int64_t LeadPacer::takesWithin(Clock::time_point now) const {
  const Clock::time_point next = nextTake(now), horizon = now + cushion_;
  return horizon <= next ? 0 : 1 + (horizon - next - Clock::duration(1)) / period_;
}

uint64_t LeadPacer::wanted(Clock::time_point now) const {
  if (!seen_) return deviceFrames_;
  return last_.end + uint64_t(takesWithin(now)) * deviceFrames_;
}

Clock::time_point LeadPacer::nextRise(Clock::time_point now) const {
  if (!seen_) return now + kGuard;
  return nextTake(now) + takesWithin(now) * period_ - cushion_;
}

}  // namespace duet::audio
