// Whose turn it is to render a device system's mixer: the device's
// callback or the engine's real-time clock, never both at once, and
// neither once the system closes. The audio-thread side (enter, leave) is
// lock-free and never waits; the side that hands the turn over waits only
// for a render already in progress (one block's work) to finish.
//
// Each renderer brackets a block with enter and leave and renders only
// when enter says it is its turn (silence otherwise). A hand-over first
// takes the turn away from everyone, then waits until the old renderer is
// out of its block: enter announces the renderer before it reads whose
// turn it is, and the hand-over takes the turn before it reads who is
// inside, both sequentially consistent, so one of the two always sees the
// other and no block of the old renderer overlaps one of the new.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace duet::audio {

class RenderTurn {
 public:
  enum class Side : int { Clock = 0, Device = 1 };
  using Clock = std::chrono::steady_clock;

  // Audio threads: true when the side may render a block now; then leave
  // after it. Real-time safe.
  bool enter(Side side) {
    inside(side).store(true, std::memory_order_seq_cst);
    if (holder_.load(std::memory_order_seq_cst) == holderOf(side)) return true;
    inside(side).store(false, std::memory_order_seq_cst);
    return false;
  }
  void leave(Side side) { inside(side).store(false, std::memory_order_release); }

  // Audio threads, inside a block: the rendered audio lasts until `until`
  // (the block's end on the clock's schedule; on the device, see
  // deviceRendered), so the renderer taking over next goes on from there.
  void renderedUntil(Clock::time_point until) {
    renderedUntil_.store(until.time_since_epoch().count(), std::memory_order_relaxed);
  }
  Clock::time_point renderedUntil() const {
    return Clock::time_point(Clock::duration(renderedUntil_.load(std::memory_order_relaxed)));
  }
  // The device's callback, inside a block of `blockTime`: its audio lasts
  // a block longer than the audio before it, counted from now at the
  // earliest, and at most kDeviceBlocksAhead blocks from now. A device asks
  // for blocks ahead of real time to fill its buffers (SDL's and the
  // server's: about two blocks measured on PulseAudio), and a clock taking
  // over goes on once those would have been heard, so the voices keep
  // their time across a loss. More than that is not waiting to be heard:
  // a server that was stopped and goes on pulls the seconds it missed in a
  // burst, to catch its own clock up, and a clock taking over after such a
  // burst would otherwise wait those seconds out, every voice standing
  // still.
  static constexpr int kDeviceBlocksAhead = 4;
  void deviceRendered(Clock::duration blockTime) {
    const auto now = Clock::now();
    renderedUntil(std::min(std::max(renderedUntil(), now) + blockTime, now + kDeviceBlocksAhead * blockTime));
  }

  // The clock's thread, between renders: waits until it is the side's
  // turn (true) or the system closed (false). Not for the device callback.
  bool awaitTurn(Side side) {
    for (;;) {
      const Holder holder = holder_.load(std::memory_order_seq_cst);
      if (holder == holderOf(side)) return true;
      if (holder == Holder::Closed) return false;
      holder_.wait(holder, std::memory_order_seq_cst);
    }
  }

  // Whether the side has the turn now. Any thread.
  bool isTurnOf(Side side) const { return holder_.load(std::memory_order_acquire) == holderOf(side); }

  // Moves the turn from one side to the other; false (and nothing moved)
  // when `from` does not hold it, which includes after close.
  bool handOver(Side from, Side to) {
    Holder expected = holderOf(from);
    if (!holder_.compare_exchange_strong(expected, Holder::Nobody, std::memory_order_seq_cst)) return false;
    waitUntilOut(from);
    expected = Holder::Nobody;
    const bool handed = holder_.compare_exchange_strong(expected, holderOf(to), std::memory_order_seq_cst);
    holder_.notify_all();
    return handed;
  }

  // Ends every render for good; returns once no block is in progress, so
  // the mixer may be freed afterwards.
  void close() {
    holder_.store(Holder::Closed, std::memory_order_seq_cst);
    holder_.notify_all();
    waitUntilOut(Side::Clock);
    waitUntilOut(Side::Device);
  }

 private:
  enum class Holder : int { Clock = 0, Device = 1, Nobody, Closed };
  static Holder holderOf(Side side) { return Holder(int(side)); }
  std::atomic<bool>& inside(Side side) { return inside_[int(side)]; }

  void waitUntilOut(Side side) {
    while (inside(side).load(std::memory_order_seq_cst)) std::this_thread::yield();
  }

  std::atomic<Holder> holder_{Holder::Clock};  // the clock renders until a device opens
  std::atomic<bool> inside_[2] = {false, false};
  // Nothing rendered yet: the first renderer starts from now.
  std::atomic<int64_t> renderedUntil_{Clock::now().time_since_epoch().count()};
};

}  // namespace duet::audio
