#include "output/realtime_clock.h"

#include "output/host_signals.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

namespace duet::audio {
namespace {

using Clock = RenderTurn::Clock;

// A clock that takes over late (a device that stopped calling back a while
// before it was found lost) renders the time it missed, block after block,
// so that voices end and loops stand where they would; past this much, the
// rest is skipped rather than rendered in one long burst.
constexpr auto kLongestCatchUp = std::chrono::seconds(10);

}  // namespace

RealTimeClock::RealTimeClock(RenderTurn& turn, int rate, unsigned blockFrames, RenderFunction render, void* user)
    : turn_(turn), rate_(rate), blockFrames_(blockFrames), render_(render), user_(user) {}

bool RealTimeClock::start() {
  try {
    startWithHostSignalsHeld([this] { thread_ = std::thread([this] { run(); }); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void RealTimeClock::join() {
  if (thread_.joinable()) thread_.join();
}

// Sleeps until `time` a block at most at a time, looking between whether
// the turn is still the clock's: so a hand-over or a close never waits
// for more than a block, however far ahead the time lies. False when the
// turn went.
bool RealTimeClock::sleepUntil(Clock::time_point time, Clock::duration blockTime) {
  for (auto now = Clock::now(); now < time; now = Clock::now()) {
    std::this_thread::sleep_until(std::min(time, now + blockTime));
    if (!turn_.isTurnOf(RenderTurn::Side::Clock)) return false;
  }
  return true;
}

// Audio-thread code from the first render on: the buffer is made before,
// and the loop only renders, reads the clock and sleeps.
void RealTimeClock::run() {
  std::vector<float> block(size_t(blockFrames_) * 2);
  const auto blockTime =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(blockFrames_) / rate_));
  while (turn_.awaitTurn(RenderTurn::Side::Clock)) {
    // Go on from where the last renderer's audio runs out.
    auto next = std::max(turn_.renderedUntil(), Clock::now() - kLongestCatchUp);
    for (;;) {
      if (!sleepUntil(next, blockTime)) break;
      if (!turn_.enter(RenderTurn::Side::Clock)) break;
      render_(user_, block.data(), blockFrames_);
      next += blockTime;
      turn_.renderedUntil(next);
      turn_.leave(RenderTurn::Side::Clock);
    }
  }
}

}  // namespace duet::audio
