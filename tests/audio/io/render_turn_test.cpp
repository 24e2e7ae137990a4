// The two renderers of a system with a device, the device callback and the
// engine's real-time clock: they take turns and never render at once, none
// renders after close, and the clock keeps time from where the last
// renderer left off. The thread-sanitizer tree runs these too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "io/realtime_clock.h"
#include "io/render_turn.h"

namespace duet::audio::test {
namespace {

using Side = RenderTurn::Side;
using namespace std::chrono_literals;

// Stands in for the mixer: counts what it renders, and notices a second
// renderer inside it. `blocks` is a plain counter on purpose: two renderers
// inside at once race on it, which the thread sanitizer reports.
struct CountingMixer {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  long blocks = 0;
  std::atomic<long> frames{0};

  void render(uint32_t frameCount) {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++blocks;
    frames.fetch_add(frameCount);
    inside.fetch_sub(1);
  }
  static void renderInto(void* mixer, float* out, uint32_t frameCount) {
    static_cast<CountingMixer*>(mixer)->render(frameCount);
    std::fill(out, out + frameCount * 2, 0.0f);
  }
};

TEST(RenderTurn, TwoRenderersHandedTheTurnBackAndForthNeverRenderAtOnceNorAfterClose) {
  RenderTurn turn;
  CountingMixer mixer;
  std::atomic<bool> running{true};
  std::atomic<long> rendered[2] = {0, 0};
  auto renderer = [&](Side side) {
    while (running.load()) {
      if (!turn.enter(side)) continue;
      mixer.render(64);
      rendered[int(side)].fetch_add(1);
      turn.leave(side);
    }
  };
  std::thread clock(renderer, Side::Clock);
  std::thread device(renderer, Side::Device);
  for (int i = 0; i < 2000; ++i) {
    const Side from = i % 2 == 0 ? Side::Clock : Side::Device;
    const Side to = i % 2 == 0 ? Side::Device : Side::Clock;
    ASSERT_TRUE(turn.isTurnOf(from));
    ASSERT_TRUE(turn.handOver(from, to));
    ASSERT_FALSE(turn.handOver(from, to));  // the turn is no longer there
    std::this_thread::yield();
  }
  turn.close();
  const long atClose = rendered[0].load() + rendered[1].load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(rendered[0].load() + rendered[1].load(), atClose);
  EXPECT_FALSE(turn.handOver(Side::Clock, Side::Device));
  EXPECT_FALSE(turn.awaitTurn(Side::Clock));
  running = false;
  clock.join();
  device.join();
  EXPECT_FALSE(mixer.overlapped.load());
  EXPECT_GT(rendered[0].load(), 0);
  EXPECT_GT(rendered[1].load(), 0);
}

// Loose bounds: a behaviour, not a benchmark.
TEST(RealTimeClock, RendersAtRealTimePaceOnlyWhileItHasTheTurn) {
  RenderTurn turn;
  CountingMixer mixer;
  RealTimeClock clock(turn, 48000, 480, CountingMixer::renderInto, &mixer);
  ASSERT_TRUE(clock.start());
  std::this_thread::sleep_for(300ms);
  const long inTheFirstPart = mixer.frames.load();
  EXPECT_GT(inTheFirstPart, 48000 * 0.2);
  EXPECT_LT(inTheFirstPart, 48000 * 0.45);

  ASSERT_TRUE(turn.handOver(Side::Clock, Side::Device));
  const long atHandOver = mixer.frames.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(mixer.frames.load(), atHandOver);

  turn.close();
  clock.join();
  EXPECT_FALSE(mixer.overlapped.load());
}

// A device that was lost had stopped rendering a while before: the clock
// renders the time it missed, so voices stand where they would.
TEST(RealTimeClock, TakingOverItRendersTheTimeSinceTheLastRendererLeftOff) {
  RenderTurn turn;
  ASSERT_TRUE(turn.handOver(Side::Clock, Side::Device));
  turn.renderedUntil(RenderTurn::Clock::now() - 1s);
  CountingMixer mixer;
  RealTimeClock clock(turn, 48000, 480, CountingMixer::renderInto, &mixer);
  ASSERT_TRUE(clock.start());
  ASSERT_TRUE(turn.handOver(Side::Device, Side::Clock));
  std::this_thread::sleep_for(200ms);
  const long frames = mixer.frames.load();
  EXPECT_GT(frames, 48000 * 1.1);
  EXPECT_LT(frames, 48000 * 1.5);
  turn.close();
  clock.join();
}

// A device that called back ahead of real time left audio that has not
// run out yet: the clock waits for it rather than render the same time twice.
TEST(RealTimeClock, TakingOverItWaitsForAudioRenderedAheadToRunOut) {
  RenderTurn turn;
  ASSERT_TRUE(turn.handOver(Side::Clock, Side::Device));
  turn.renderedUntil(RenderTurn::Clock::now() + 300ms);
  CountingMixer mixer;
  RealTimeClock clock(turn, 48000, 480, CountingMixer::renderInto, &mixer);
  ASSERT_TRUE(clock.start());
  ASSERT_TRUE(turn.handOver(Side::Device, Side::Clock));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(mixer.frames.load(), 0);
  std::this_thread::sleep_for(300ms);
  const long frames = mixer.frames.load();
  EXPECT_GT(frames, 48000 * 0.1);
  EXPECT_LT(frames, 48000 * 0.35);
  turn.close();
  clock.join();
}

}  // namespace
}  // namespace duet::audio::test
