// The engine's own real-time clock: a thread that renders a device
// system's mixer block by block at the pace a device would, whenever it has
// the turn (render_turn.h) because no device does. So voices start,
// advance, loop and end as if heard while the first device opens, after a
// device is lost, and for good where none opens, and a device that comes
// back finds every voice where it would have been.
#pragma once

#include <cstdint>
#include <thread>

#include "output/render_turn.h"

namespace duet::audio {

class RealTimeClock {
 public:
  // Runs on the clock thread, once per block.
  using RenderFunction = void (*)(void* user, float* out, uint32_t frames);

  RealTimeClock(RenderTurn& turn, int rate, unsigned blockFrames, RenderFunction render, void* user);
  ~RealTimeClock() { join(); }
  RealTimeClock(const RealTimeClock&) = delete;
  RealTimeClock& operator=(const RealTimeClock&) = delete;

  // Starts the thread; false when none can be made.
  bool start();
  // Waits for the thread to end, which it does within a block once the
  // turn is closed, whatever time the last renderer's audio was said to
  // last until. Caller's thread.
  void join();

 private:
  void run();
  bool sleepUntil(RenderTurn::Clock::time_point time, RenderTurn::Clock::duration blockTime);

  RenderTurn& turn_;
  const int rate_;
  const unsigned blockFrames_;
  const RenderFunction render_;
  void* const user_;
  std::thread thread_;
};

}  // namespace duet::audio
