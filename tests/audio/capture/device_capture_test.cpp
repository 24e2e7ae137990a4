// Captures on SDL's own drivers, no sound server needed: the disk driver
// records from a file (SDL_DISKAUDIOFILEIN), at full speed with
// SDL_DISKAUDIODELAY=0, so what arrives can be held to the file frame for
// frame; the dummy driver has no capture at all, which is a missing device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_engine_streams.h"
#include "audio_test_support.h"
#include "scoped_env.h"

namespace duet::audio::test {
namespace {

using Clock = std::chrono::steady_clock;
using test_support::ScopedEnv;

// The disk driver's capture does not open in the Windows build run under
// Wine (it reports no device; its playback side does open there), so the
// tests that record from it are Linux's.
#if defined(_WIN32)
#define DUET_SKIP_WITHOUT_DISK_CAPTURE() GTEST_SKIP() << "no disk capture under Wine"
#else
#define DUET_SKIP_WITHOUT_DISK_CAPTURE() (void)0
#endif

// What the callbacks saw. The capture thread fills it; the test reads it
// after close, or under the lock while the capture runs.
struct Received {
  std::mutex lock;
  std::vector<float> samples;
  std::vector<unsigned> blockFrames;
  std::vector<int> states;
  static void block(void* user, float* samples, unsigned frames, int channels) {
    auto& r = *static_cast<Received*>(user);
    const std::lock_guard<std::mutex> held(r.lock);
    r.samples.insert(r.samples.end(), samples, samples + size_t(frames) * size_t(channels));
    r.blockFrames.push_back(frames);
  }
  static void state(void* user, int state) {
    auto& r = *static_cast<Received*>(user);
    const std::lock_guard<std::mutex> held(r.lock);
    r.states.push_back(state);
  }
  size_t count() {
    const std::lock_guard<std::mutex> held(lock);
    return samples.size();
  }
};

// The disk driver recording `samples` (raw floats in a scratch file) while
// this lives, `delay` ms after each of its blocks (0: as fast as it is read).
class DiskRecording {
 public:
  explicit DiskRecording(const std::vector<float>& samples, const char* delay = "0")
      : file_(folder_.path("in.raw")),
        driver_("SDL_AUDIODRIVER", "disk"),
        in_("SDL_DISKAUDIOFILEIN", file_.c_str()),
        delay_("SDL_DISKAUDIODELAY", delay) {
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  }

 private:
  ScratchFolder folder_;
  std::string file_;
  ScopedEnv driver_, in_, delay_;
};

TEST(DeviceCapture, HandsOnWhatTheDeviceRecordsInBlocksOfTheAskedSize) {
  DUET_SKIP_WITHOUT_DISK_CAPTURE();
  std::vector<float> recorded(2 * 6000);
  for (size_t i = 0; i < recorded.size(); ++i) recorded[i] = float(i % 1000) / 1000.0f - 0.5f;
  // About the pace of a device (128 frames every 2.7 ms): the callback
  // keeps up, and nothing is lost.
  DiskRecording disk(recorded, "3");
  Received received;
  DUET_CAPTURE* capture = nullptr;
  // 100 frames a block: SDL's blocks are 128, cut and joined to 100.
  ASSERT_EQ(DuetAudio_OpenCapture(nullptr, 48000, 2, 100, Received::block, Received::state, &received, &capture),
            DUET_OK);
  int state = -1;
  ASSERT_EQ(DuetAudio_GetCaptureState(capture, 2000, &state), DUET_OK);
  EXPECT_EQ(state, DUET_CAPTURE_RUNNING);
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (received.count() < recorded.size() && Clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  ASSERT_GE(received.samples.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(received.samples[i], recorded[i]) << "sample " << i;
  for (unsigned frames : received.blockFrames) ASSERT_EQ(frames, 100u);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_RUNNING}));
}

// Close stops the deliveries for good, with the device still recording.
TEST(DeviceCapture, DeliversNothingOnceClosed) {
  DUET_SKIP_WITHOUT_DISK_CAPTURE();
  DiskRecording disk(std::vector<float>(48000, 0.25f));
  Received received;
  DUET_CAPTURE* capture = nullptr;
  ASSERT_EQ(DuetAudio_OpenCapture(nullptr, 48000, 1, 64, Received::block, nullptr, &received, &capture), DUET_OK);
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (received.count() < 640 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto closing = Clock::now();
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(500));
  const size_t atClose = received.count();
  EXPECT_GE(atClose, 640u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(received.count(), atClose);
}

// A callback held for 0.3 s on its first block: SDL's capture thread
// records on meanwhile (its blocks queued, not handed over), and the block
// handed over next is one recorded late, the oldest being lost and
// counted.
TEST(DeviceCapture, ACallbackComeLateLosesTheOldestBlocksAndNeverHoldsTheRecording) {
  DUET_SKIP_WITHOUT_DISK_CAPTURE();
  std::vector<float> recorded(48000 * 3);
  for (size_t i = 0; i < recorded.size(); ++i) recorded[i] = float(i) / 1e6f;  // each frame its number
  DiskRecording disk(recorded, "3");
  struct Late {
    std::atomic<int> blocks{0};
    std::atomic<long> firstFrame[2] = {-1, -1};
    static void block(void* user, float* samples, unsigned, int) {
      auto& late = *static_cast<Late*>(user);
      const int n = late.blocks++;
      if (n < 2) late.firstFrame[n] = std::lround(double(samples[0]) * 1e6);
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  } late;
  DUET_CAPTURE* capture = nullptr;
  ASSERT_EQ(DuetAudio_OpenCapture(nullptr, 48000, 1, 128, Late::block, nullptr, &late, &capture), DUET_OK);
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (late.blocks < 2 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  unsigned long long lost = 0;
  ASSERT_EQ(DuetAudio_GetCaptureLost(capture, &lost), DUET_OK);
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  ASSERT_GE(late.blocks, 2);
  // 0.3 s is about 110 of the disk driver's blocks of 128 frames.
  EXPECT_GT(late.firstFrame[1] - late.firstFrame[0], 128 * 50) << "the block after the late one";
  EXPECT_GT(lost, 40u);
}

// Closed from inside its own callback, the capture returns at once and
// hands over nothing more.
TEST(DeviceCapture, ClosedFromInsideItsCallbackItReturnsAndDeliversNoMore) {
  DUET_SKIP_WITHOUT_DISK_CAPTURE();
  DiskRecording disk(std::vector<float>(48000, 0.25f), "3");
  struct Closing {
    DUET_CAPTURE* capture = nullptr;
    std::atomic<int> blocks{0};
    std::atomic<bool> returned{false};
    static void block(void* user, float*, unsigned, int) {
      auto& c = *static_cast<Closing*>(user);
      if (++c.blocks != 3) return;
      DuetAudio_CloseCapture(c.capture);
      c.returned = true;
    }
  } closing;
  ASSERT_EQ(DuetAudio_OpenCapture(nullptr, 48000, 1, 64, Closing::block, nullptr, &closing, &closing.capture), DUET_OK);
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (!closing.returned && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(closing.returned);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(closing.blocks, 3);
}

// No capture device (the dummy driver has none): the state says so, the
// state callback hears it once however often the keeper tries again, and
// no block ever comes.
TEST(DeviceCapture, AMissingDeviceIsToldOnceAndDeliversNothing) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Received received;
  DUET_CAPTURE* capture = nullptr;
  ASSERT_EQ(
      DuetAudio_OpenCapture("no such device", 48000, 1, 256, Received::block, Received::state, &received, &capture),
      DUET_OK);
  int state = -1;
  ASSERT_EQ(DuetAudio_GetCaptureState(capture, 2000, &state), DUET_OK);
  EXPECT_EQ(state, DUET_CAPTURE_MISSING);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // tried again meanwhile (0.1 s, 0.2 s)
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_MISSING}));
  EXPECT_TRUE(received.samples.empty());
}

TEST(DeviceCapture, RefusesWhatItCannotRecord) {
  Received received;
  DUET_CAPTURE* capture = reinterpret_cast<DUET_CAPTURE*>(&received);
  struct Case {
    int rate, channels;
    unsigned frames;
    DUET_BLOCK_CALLBACK callback;
  };
  for (Case c : {Case{48000, 1, 256, nullptr}, Case{7999, 1, 256, Received::block},
                 Case{48000, 0, 256, Received::block}, Case{48000, 33, 256, Received::block},
                 Case{48000, 1, 15, Received::block}, Case{48000, 1, 8193, Received::block}}) {
    EXPECT_EQ(DuetAudio_OpenCapture(nullptr, c.rate, c.channels, c.frames, c.callback, nullptr, &received, &capture),
              DUET_ERR_INVALID_PARAM)
        << c.rate << " Hz, " << c.channels << " channels, " << c.frames << " frames";
    EXPECT_EQ(capture, nullptr);
  }
  EXPECT_EQ(DuetAudio_OpenCapture(nullptr, 48000, 1, 256, Received::block, nullptr, &received, nullptr),
            DUET_ERR_INVALID_PARAM);
  int state = 0;
  EXPECT_EQ(DuetAudio_GetCaptureState(nullptr, 0, &state), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_CloseCapture(nullptr), DUET_OK);
}

// The list on the dummy driver: named devices, at most one default each
// way, and the count even when no room is given.
TEST(DeviceList, ListsWhatTheDriverHas) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  int count = -1;
  ASSERT_EQ(DuetAudio_GetDevices(nullptr, 0, &count), DUET_OK);
  std::vector<DUET_DEVICE_INFO> devices(size_t(count) + 1);
  int again = -1;
  ASSERT_EQ(DuetAudio_GetDevices(devices.data(), int(devices.size()), &again), DUET_OK);
  EXPECT_EQ(again, count);
  EXPECT_GE(count, 1);
  int defaults[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    EXPECT_STRNE(devices[size_t(i)].name, "");
    defaults[devices[size_t(i)].iscapture ? 1 : 0] += devices[size_t(i)].isdefault;
  }
  EXPECT_LE(defaults[0], 1);
  EXPECT_LE(defaults[1], 1);
  EXPECT_EQ(DuetAudio_GetDevices(nullptr, 1, &count), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_GetDevices(nullptr, 0, nullptr), DUET_ERR_INVALID_PARAM);
}

}  // namespace
}  // namespace duet::audio::test
