// The engine's two threads at once: wild calls on this thread while another
// renders the same system, as the device callback does. Run under
// ThreadSanitizer, this is where a race between the caller's side and the
// mixer shows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "random_caller.h"
#include "soak_support.h"

namespace duet::soak {
namespace {

constexpr int kRounds = 6;
constexpr long kCallsPerRound = 4000;
constexpr unsigned kBlockFrames = 512;

// Renders the system block after block until told to stop, as a device
// callback would, and judges every block.
class RenderThread {
 public:
  explicit RenderThread(DUET_SYSTEM* system) : system_(system), thread_([this] { run(); }) {}
  ~RenderThread() { stop(); }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  long blocks() const { return blocks_; }
  long badBlocks() const { return badBlocks_; }
  long refusals() const { return refusals_; }
  float loudest() const { return loudest_; }

 private:
  void run() {
    std::vector<float> block(size_t(kBlockFrames) * 2);
    while (running_) {
      if (DuetAudio_Render(system_, block.data(), kBlockFrames) != DUET_OK) ++refusals_;
      const BlockVerdict verdict = inspectBlock(block.data(), block.size());
      if (!verdict.finite || !verdict.bounded) ++badBlocks_;
      loudest_ = std::max(loudest_, verdict.peak);
      ++blocks_;
      std::this_thread::yield();
    }
  }

  DUET_SYSTEM* system_;
  std::atomic<bool> running_{true};
  long blocks_ = 0, badBlocks_ = 0, refusals_ = 0;
  float loudest_ = 0;
  std::thread thread_;  // last: starts once everything above exists
};

TEST(ThreadedSoak, WildCallsWhileAnotherThreadRendersStayRaceFreeAndSane) {
  ScratchFolder folder;
  RandomCaller caller(7, writeSoakFixtures(folder), openOfflineSystem(32), {.render = false, .reopen = false});
  long blocks = 0, badBlocks = 0, refusals = 0;
  float loudest = 0;
  for (int round = 0; round < kRounds; ++round) {
    RenderThread renderer(caller.system());
    const long until = caller.tally().calls + kCallsPerRound;
    while (caller.tally().calls < until) caller.step();
    renderer.stop();  // rendering must end before the system closes
    blocks += renderer.blocks();
    badBlocks += renderer.badBlocks();
    refusals += renderer.refusals();
    loudest = std::max(loudest, renderer.loudest());
    caller.releaseEverything();
    caller.reopen();
  }
  DuetAudio_System_Close(caller.system());

  EXPECT_EQ(badBlocks, 0) << "blocks with a NaN, an infinity or a sample beyond [-1, 1]";
  EXPECT_EQ(refusals, 0) << "the render call refused a live system";
  EXPECT_EQ(caller.tally().unknownResults, 0);
  EXPECT_EQ(caller.tally().madeUpHandlesTaken, 0);
  EXPECT_GT(blocks, kRounds) << "the render thread hardly ran";
  EXPECT_GT(caller.tally().voicesStarted, 1000);
  EXPECT_GT(loudest, 0.1f);
}

}  // namespace
}  // namespace duet::soak
