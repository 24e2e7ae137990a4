// The keeper's hand-over of the mixer to a device: the mixer goes on from
// where the clock left its voices, mid-waveform, and a device starts from
// silence, so its first block fades in, on the first device as on every
// one reopened after a loss. SDL's disk driver writes exactly what the
// callback rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio_test_support.h"
#include "output/opening_hold.h"
#include "output/output_keeper.h"
#include "scoped_env.h"

namespace duet::audio::test {
namespace {

using test_support::ScopedEnv;

// Stands in for the mixer: a constant level, the harshest start there is.
constexpr float kLevel = 0.5f;
void renderLevel(void*, float* out, uint32_t frames) { std::fill(out, out + size_t(frames) * 2, kLevel); }

TEST(OutputKeeper, ADevicesFirstBlockFadesInFromSilence) {
  ScratchFolder dir;
  const std::string file = dir.path("out.raw");
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
  constexpr unsigned kBlock = 1024;
  {
    auto keeper = OutputKeeper::start(48000, kBlock, renderLevel, nullptr);
    ASSERT_NE(keeper, nullptr);
    keeper->awaitFirstAttempt(std::chrono::seconds(2));
    ASSERT_STREQ(keeper->driver(), "disk");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    keeper->close(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  }
  std::vector<float> stereo(std::filesystem::file_size(file) / sizeof(float));
  std::ifstream(file, std::ios::binary)
      .read(reinterpret_cast<char*>(stereo.data()), std::streamsize(stereo.size() * sizeof(float)));
  const auto left = channelOf(stereo, 0);
  // SDL writes silence while the device is paused, before it starts.
  const auto first = std::find_if(left.begin(), left.end(), [](float x) { return x != 0.0f; });
  ASSERT_GE(left.end() - first, std::ptrdiff_t(2 * kBlock));
  std::vector<float> start{0.0f};  // the silence before, written or not
  start.insert(start.end(), first, first + 2 * kBlock);
  EXPECT_LE(maxStep(start), kLevel / kBlock * 1.01);  // a ramp over the block, no step
  EXPECT_FLOAT_EQ(first[kBlock - 1], kLevel);         // at full level by the block's end
  EXPECT_FLOAT_EQ(first[2 * kBlock - 1], kLevel);
}

// The hold on first openings (output/opening_hold.h), let go by the test's
// end whatever it checked.
struct HeldOpenings {
  HeldOpenings() { setDeviceOpeningHeld(true); }
  ~HeldOpenings() { setDeviceOpeningHeld(false); }
};

TEST(OutputKeeper, AHeldOpeningWaitsUntilLetGoWhileTheClockRenders) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  HeldOpenings held;
  std::atomic<int> blocks{0};
  auto count = [](void* user, float* out, uint32_t frames) {
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
  };
  auto keeper = OutputKeeper::start(48000, 256, count, &blocks);
  ASSERT_NE(keeper, nullptr);
  // Well inside the longest hold: no device yet, the clock's blocks only.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_STREQ(keeper->driver(), "none");
  EXPECT_FALSE(keeper->deviceRenders());
  EXPECT_GT(blocks.load(), 0);
  setDeviceOpeningHeld(false);
  keeper->awaitFirstAttempt(std::chrono::seconds(2));
  EXPECT_STREQ(keeper->driver(), "dummy");
  keeper->close(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
}

TEST(OutputKeeper, AHoldNeverLetGoEndsByItself) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  HeldOpenings held;
  auto keeper = OutputKeeper::start(48000, 256, renderLevel, nullptr);
  ASSERT_NE(keeper, nullptr);
  keeper->awaitFirstAttempt(kLongestOpeningHold + std::chrono::seconds(2));
  EXPECT_STREQ(keeper->driver(), "dummy");
  keeper->close(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace duet::audio::test
