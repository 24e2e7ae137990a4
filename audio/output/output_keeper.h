// Keeps a device system's mixer going whatever becomes of the sound
// server, on two threads of the system's own, so that the caller's thread
// never waits on the server:
// - the keeper thread makes every SDL call of the system. It opens the
//   default device, then watches it; when SDL reports it lost (the server
//   died or was restarted, the card went), it closes it and opens the
//   default device again until one opens, on the schedule audio_engine.h
//   gives ("The device"). However long a call takes (a frozen server holds
//   SDL's open and close for as long as it is stopped), only this thread
//   waits for it.
// - the real-time clock (realtime_clock.h) renders the mixer whenever no
//   device does: while the first device opens, after a loss, and for good
//   where no device ever opens.
// The two take turns (render_turn.h): the device's callback renders only
// while the device holds the turn, silence otherwise. A device's first
// block with the turn fades in: the voices go on mid-waveform from where
// the clock left them, and the device starts from silence.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "output/output_device.h"
#include "output/realtime_clock.h"
#include "output/render_turn.h"
#include "shared/voice_relay.h"

namespace duet::audio {

class OutputKeeper {
 public:
  using RenderFunction = OutputDevice::RenderFunction;
  using Clock = RenderTurn::Clock;

  // Starts both threads; the clock renders until a device opens. Null when
  // a thread cannot be made. Caller's thread.
  static std::unique_ptr<OutputKeeper> start(int rate, unsigned blockFrames, RenderFunction render, void* user);
  ~OutputKeeper() { close(Clock::now()); }
  OutputKeeper(const OutputKeeper&) = delete;
  OutputKeeper& operator=(const OutputKeeper&) = delete;

  // Whether a device renders the mixer now (else the clock does, or nothing
  // after close). Any thread.
  bool deviceRenders() const;
  // The driver of the device open now, "none" while there is none. Any
  // thread.
  const char* driver() const;
  // Waits until the first attempt to open a device is over, or `limit`
  // has passed. Caller's thread.
  void awaitFirstAttempt(std::chrono::milliseconds limit) const;
  // The mixer renders here, through the render function: it relays its
  // voices nowhere (shared/voice_relay.h).
  VoiceRelay* voiceRelay() { return nullptr; }

  // Stops every render for good (the mixer is not called again once this
  // returns), then gives the keeper thread until `deadline` to close the
  // device. A device still closing then (SDL waiting on a frozen server)
  // is left to finish on the keeper thread, which owns all it touches.
  // Caller's thread; idle the second time.
  void close(Clock::time_point deadline);

  struct Shared;

 private:
  OutputKeeper(std::shared_ptr<Shared> shared, int rate, unsigned blockFrames, RenderFunction render, void* user);

  std::shared_ptr<Shared> shared_;
  RealTimeClock clock_;
  std::thread keeper_;
  bool closed_ = false;
};

}  // namespace duet::audio
