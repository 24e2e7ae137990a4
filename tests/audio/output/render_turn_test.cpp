// The two renderers of a system with a device, the device callback and the
// engine's real-time clock: they take turns and never render at once, none
// renders after close, and the clock keeps time from where the last
// renderer left off. The thread-sanitizer tree runs these too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "output/realtime_clock.h"
#include "output/render_turn.h"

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
  // The hand-over is a store then a load, both sequentially consistent,
  // whose order every processor keeps (on 64-bit ARM, STLR then LDAR). An
  // emulator need not: qemu-user on an x86-64 host lets the load pass the
  // store (a litmus test of that pattern alone shows it), so both
  // renderers can get in. There this test would judge the emulator, not
  // the engine. (The emulated tree's commands set DUET_EMULATOR; see
  // cmake/aarch64-linux-gnu.cmake.)
  if (const char* emulator = std::getenv("DUET_EMULATOR"); emulator && *emulator)
    GTEST_SKIP() << "run by an emulator (" << emulator
                 << "), which need not keep a sequentially consistent store and load in order; "
                    "this runs on real processors only";
  RenderTurn turn;
  CountingMixer mixer;
  std::atomic<bool> running{true};
  std::atomic<long> rendered[2] = {0, 0};
  // A renderer that is refused yields, as a device or clock waits for its
  // next block: on a machine of two cores three spinning threads would
  // otherwise hand each other the processor only as time slices end.
  auto renderer = [&](Side side) {
    while (running.load()) {
      if (!turn.enter(side)) {
        std::this_thread::yield();
        continue;
      }
      mixer.render(64);
      rendered[int(side)].fetch_add(1);
      turn.leave(side);
    }
  };
  std::thread clock(renderer, Side::Clock);
  std::thread device(renderer, Side::Device);
  // Each turn is handed on only once its holder has rendered in it, so both
  // sides really render between hand-overs, however the threads are
  // scheduled (a loop of bare hand-overs can end before a thread has run).
  auto awaitRenderBy = [&](Side side, long before) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (rendered[int(side)].load() == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return rendered[int(side)].load() > before;
  };
  long renderedBefore[2] = {0, 0};
  for (int i = 0; i < 2000; ++i) {
    const Side from = i % 2 == 0 ? Side::Clock : Side::Device;
    const Side to = i % 2 == 0 ? Side::Device : Side::Clock;
    ASSERT_TRUE(turn.isTurnOf(from));
    ASSERT_TRUE(awaitRenderBy(from, renderedBefore[int(from)])) << "hand-over " << i;
    renderedBefore[int(to)] = rendered[int(to)].load();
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

// The clock goes on from where the last renderer's audio runs out: a device
// that was lost had stopped rendering a while before, and the clock renders
// the time it missed, so voices stand where they would; one that called
// back ahead of real time left audio still to play, and the clock waits for
// it rather than render that time twice.
struct TakeOverCase {
  const char* name;
  std::chrono::milliseconds leftOff;  // where the last renderer's audio ran out, from now
  std::chrono::milliseconds after;    // how long the clock has had the turn
  double atLeast, atMost;             // seconds of audio the clock rendered by then
  friend void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.name; }
};

class ClockTakingOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(ClockTakingOver, GoesOnFromWhereTheAudioRunsOut) {
  const TakeOverCase& c = GetParam();
  RenderTurn turn;
  ASSERT_TRUE(turn.handOver(Side::Clock, Side::Device));
  turn.renderedUntil(RenderTurn::Clock::now() + c.leftOff);
  CountingMixer mixer;
  RealTimeClock clock(turn, 48000, 480, CountingMixer::renderInto, &mixer);
  ASSERT_TRUE(clock.start());
  ASSERT_TRUE(turn.handOver(Side::Device, Side::Clock));
  std::this_thread::sleep_for(c.after);
  const double seconds = double(mixer.frames.load()) / 48000;
  EXPECT_GE(seconds, c.atLeast);
  EXPECT_LE(seconds, c.atMost);
  turn.close();
  clock.join();
}

INSTANTIATE_TEST_SUITE_P(RealTimeClock, ClockTakingOver,
                         ::testing::Values(TakeOverCase{"LateByASecond", -1000ms, 200ms, 1.1, 1.5},
                                           TakeOverCase{"AheadBeforeItRunsOut", 300ms, 200ms, 0.0, 0.0},
                                           TakeOverCase{"AheadOnceItRanOut", 300ms, 500ms, 0.1, 0.35}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device's block lasts a block past the audio before it, from now at
// the earliest: the blocks a device asks for ahead of real time fill its
// buffers and are still to be heard. But no more than a few blocks ahead,
// however fast it called back: a server catching up after a stop pulls
// seconds in a burst, and those are not waiting to be heard.
struct DeviceBlockCase {
  const char* name;
  std::chrono::milliseconds before;  // where the audio rendered before runs out, from now
  int atLeastBlocks, atMostBlocks;   // where it runs out after the block, in blocks from now
};

class DeviceBlock : public ::testing::TestWithParam<DeviceBlockCase> {};

TEST_P(DeviceBlock, LastsABlockPastTheAudioBeforeItAndAFewBlocksFromNowAtMost) {
  const DeviceBlockCase& c = GetParam();
  using Duration = RenderTurn::Clock::duration;
  const auto block = std::chrono::duration_cast<Duration>(10ms);
  RenderTurn turn;
  const auto before = RenderTurn::Clock::now();
  turn.renderedUntil(RenderTurn::Clock::now() + c.before);
  turn.deviceRendered(block);
  const auto after = RenderTurn::Clock::now();
  EXPECT_GE(turn.renderedUntil(), before + c.atLeastBlocks * block);
  EXPECT_LE(turn.renderedUntil(), after + c.atMostBlocks * block);
}

INSTANTIATE_TEST_SUITE_P(RenderTurn, DeviceBlock,
                         ::testing::Values(DeviceBlockCase{"AfterAudioThatRanOut", -500ms, 1, 1},
                                           DeviceBlockCase{"AfterTwoBlocksStillToBeHeard", 20ms, 3, 3},
                                           DeviceBlockCase{"AfterABurstSecondsAhead", 20s,
                                                           RenderTurn::kDeviceBlocksAhead,
                                                           RenderTurn::kDeviceBlocksAhead}),
                         [](const auto& info) { return std::string(info.param.name); });

// However far ahead the last renderer's audio was said to last (a device
// that burst ahead of real time), the clock waits for it a block at a time:
// a close, which joins the clock's thread, is not held up by that wait.
TEST(RealTimeClock, AClosedTurnEndsItsThreadWithinABlockWhileItWaitsForAudioFarAhead) {
  RenderTurn turn;
  ASSERT_TRUE(turn.handOver(Side::Clock, Side::Device));
  turn.renderedUntil(RenderTurn::Clock::now() + 20s);
  CountingMixer mixer;
  RealTimeClock clock(turn, 48000, 480, CountingMixer::renderInto, &mixer);
  ASSERT_TRUE(clock.start());
  ASSERT_TRUE(turn.handOver(Side::Device, Side::Clock));
  std::this_thread::sleep_for(100ms);  // the clock is asleep by now
  const auto closing = RenderTurn::Clock::now();
  turn.close();
  clock.join();
  EXPECT_LT(RenderTurn::Clock::now() - closing, 1s);
  EXPECT_EQ(mixer.frames.load(), 0);
}

}  // namespace
}  // namespace duet::audio::test
