// When a program's sound rendered ahead (engine/ahead_output.h) should be
// rendered, on a system whose device takes a block at a steady pace: just
// ahead of the take that needs it, by a cushion of time that adapts,
// rather than a whole lead ahead of every take. The latency the output
// adds is then about the cushion, not the lead.
//
// The next take is expected a device block's time after the newest one
// on the device's schedule: a take that comes late (SDL's thread woke
// late, and catches up) does not put the next one later. One device block
// is asked for before the first take. The cushion is how long before the
// next take the frames it needs are asked for. Each take seen tells its
// margin: how long before it the last frame it read was queued. A margin
// under the guard (2 ms), a miss, or the writer's thread waking late,
// grows the cushion at once by the shortfall (or to the lateness and the
// guard); a margin above the guard shrinks it by a sixty-fourth of the
// excess a take, and only once kHold has passed since it last grew. The
// cushion starts at the most it may be (the lead asked for, at least a
// device block), where the output renders as far ahead as without pacing,
// and stays between the guard and that.
//
// Thread safety: the writer's thread only (times come in, nothing waits).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "mixer/app_sound_queue.h"

namespace duet::audio {

class LeadPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::microseconds kGuard{2000};
  static constexpr std::chrono::seconds kHold{5};

  // `deviceFrames` a take, at `rate` frames a second; `most` frames of
  // lead at most (the cushion's ceiling).
  LeadPacer(uint32_t deviceFrames, int rate, uint32_t most);

  // The writer queued frames up to `written` (counted from the start).
  void pushed(uint64_t written, Clock::time_point at);
  // The newest take and the misses so far: adapts the cushion to a take
  // not seen before.
  void took(const AppSoundQueue::Take& take, uint64_t misses);
  // How many frames, counted from the start, should be queued by `now`;
  // and when that number next rises.
  uint64_t wanted(Clock::time_point now) const;
  // The writer's thread woke `late` after `at`, when it meant to: the
  // cushion is at least that and the guard from then on.
  void woke(Clock::duration late, Clock::time_point at);
  Clock::time_point nextRise(Clock::time_point now) const;

  Clock::duration cushion() const { return cushion_; }

 private:
  Clock::time_point nextTake(Clock::time_point now) const;
  int64_t takesWithin(Clock::time_point now) const;
  Clock::time_point pushTime(uint64_t frame, Clock::time_point after) const;
  void follow(Clock::time_point at);
  void adapt(Clock::duration margin, Clock::time_point at);

  // The schedule may fall behind by this share of a block a block.
  static constexpr int kDriftShare = 1000;
  const uint32_t deviceFrames_;
  const Clock::duration period_;
  const Clock::duration most_;
  Clock::duration cushion_;
  Clock::time_point grew_{};
  Clock::time_point due_{};  // the newest take's time on the device's schedule
  bool seen_ = false;
  AppSoundQueue::Take last_{};
  uint64_t misses_ = 0;
  struct Push {
    uint64_t written = 0;
    Clock::time_point at{};
  };
  std::array<Push, 32> pushes_{};  // the newest pushes, a ring
  uint64_t pushCount_ = 0;
};

}  // namespace duet::audio
