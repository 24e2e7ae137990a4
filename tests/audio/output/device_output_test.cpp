// The system with its own output: SDL's drivers, quiet probing, the
// engine's real-time clock where no device opens, and a close that lets the
// fades play out.
// These take real time (a second or so each).
#include <gtest/gtest.h>
#if defined(__linux__)
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio_test_support.h"
#include "scoped_env.h"

namespace duet::audio::test {
namespace {

using Clock = std::chrono::steady_clock;
using test_support::ScopedEnv;

class DeviceSystem {
 public:
  DeviceSystem() {
    EXPECT_EQ(DuetAudio_System_Create(&system), DUET_OK);
    EXPECT_EQ(DuetAudio_System_Init(system, 32, DUET_INIT_NORMAL, nullptr), DUET_OK);
  }
  ~DeviceSystem() {
    if (system) DuetAudio_System_Close(system);
  }
  std::string driver() const {
    char name[32] = "";
    EXPECT_EQ(DuetAudio_GetOutputDriver(system, name, sizeof name), DUET_OK);
    return name;
  }
  DUET_SYSTEM* system = nullptr;
};

bool isPlaying(DUET_CHANNEL* voice) {
  DUET_BOOL flag = 0;
  DuetAudio_Channel_IsPlaying(voice, &flag);
  return flag != 0;
}

// Whatever the machine has (a server, a card, nothing), and whether a
// device opens or not: the driver query waits for the first attempt.
TEST(DeviceOutput, ProbingTheDriversPrintsNothing) {
  ScopedEnv noDriver("SDL_AUDIODRIVER", nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  std::string driver;
  {
    DeviceSystem device;
    driver = device.driver();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(driver.empty());
}

TEST(DeviceOutput, ThePlayersCallsWorkOnTheDeviceSystem) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  DUET_SYSTEM* system = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  unsigned length = 0;
  int buffers = 0;
  ASSERT_EQ(DuetAudio_System_GetDSPBufferSize(system, &length, &buffers), DUET_OK);
  ASSERT_EQ(DuetAudio_System_SetDSPBufferSize(system, 1024, buffers), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Init(system, 32, DUET_INIT_NORMAL, nullptr), DUET_OK);
  int rate = 0;
  ASSERT_EQ(DuetAudio_GetOutputRate(system, &rate), DUET_OK);
  EXPECT_GT(rate, 0);
  std::vector<float> out(64);
  EXPECT_EQ(DuetAudio_Render(system, out.data(), 32), DUET_ERR_HAS_OUTPUT);
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_OK);
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_ERR_INVALID_HANDLE);
}

#if defined(__linux__)  // the masks are read from /proc; Windows threads have none
// The signal mask of each thread of this process but the calling one.
std::vector<std::pair<std::string, uint64_t>> otherThreadsHeldSignals() {
  std::vector<std::pair<std::string, uint64_t>> threads;
  const std::string self = std::to_string(syscall(SYS_gettid));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line, name;
    uint64_t held = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(6);
      if (line.rfind("SigBlk:", 0) == 0) held = std::stoull(line.substr(7), nullptr, 16);
    }
    threads.emplace_back(name, held);
  }
  return threads;
}

// A termination signal sent to the program must reach the thread that acts
// on it (the program's main thread), not a thread the system keeps for its
// whole life: every thread a system starts holds those signals back.
TEST(DeviceOutput, TheSystemsThreadsLeaveTerminationSignalsToTheProgram) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  DeviceSystem device;
  ASSERT_EQ(device.driver(), "dummy");  // the device is open: SDL's thread runs too
  const auto threads = otherThreadsHeldSignals();
  EXPECT_GE(threads.size(), 2u);  // the keeper and the clock, at least
  for (const auto& [name, held] : threads)
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
      EXPECT_TRUE(held >> (signal - 1) & 1) << "thread " << name << " takes signal " << signal;
}
#endif

// The device opens on the system's own thread while the caller goes on:
// sounds decoded straight after Init play once it is open. (Closing while
// it opens: ThreadedRender.CallsRightAfterInitMeetTheOpeningDevice.)
TEST(DeviceOutput, SoundsMadeWhileTheDeviceOpensPlayOnIt) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ScratchFolder dir;
  const std::string path = writeTone(dir.path("t.wav"), {.hz = 440, .amplitude = 0.5, .frames = 48000});
  DeviceSystem device;
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(DuetAudio_System_CreateSound(device.system, path.c_str(), DUET_SOFTWARE, nullptr, &sound), DUET_OK);
  DUET_CHANNEL* voice = nullptr;
  ASSERT_EQ(DuetAudio_System_PlaySound(device.system, DUET_CHANNEL_FREE, sound, 0, &voice), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Update(device.system), DUET_OK);
  EXPECT_EQ(device.driver(), "dummy");
  unsigned before = 0, after = 0;
  ASSERT_EQ(DuetAudio_Channel_GetPosition(voice, &before, DUET_TIMEUNIT_PCM), DUET_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(DuetAudio_Channel_GetPosition(voice, &after, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_GT(after, before);
}

// The player closes its system at exit and may make a new one later: each
// cycle opens and closes SDL's audio afresh, with a voice sounding at the
// close, and leaks nothing (the address-sanitizer build checks).
TEST(DeviceOutput, CreateInitCloseCyclesWithAVoiceSoundingStartAfresh) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ScratchFolder dir;
  const std::string path = writeTone(dir.path("t.wav"), {.hz = 440, .amplitude = 0.5, .frames = 48000});
  for (int cycle = 0; cycle < 3; ++cycle) {
    DeviceSystem device;
    DUET_SOUND* sound = nullptr;
    ASSERT_EQ(DuetAudio_System_CreateSound(device.system, path.c_str(), DUET_SOFTWARE, nullptr, &sound), DUET_OK);
    DUET_CHANNEL* voice = nullptr;
    ASSERT_EQ(DuetAudio_System_PlaySound(device.system, DUET_CHANNEL_FREE, sound, 0, &voice), DUET_OK);
    DuetAudio_System_Update(device.system);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(isPlaying(voice));
    ASSERT_EQ(DuetAudio_System_Close(device.system), DUET_OK);
    EXPECT_FALSE(isPlaying(voice));
    device.system = nullptr;
  }
}

// SDL's dummy driver and, where no device opens at all (a driver SDL does
// not know, as for a machine without sound), the engine's own clock keep
// real time: the voice advances and ends as if heard, and nothing is
// printed. Loose bounds: a behaviour, not a benchmark.
struct RealTimeCase {
  const char* sdlDriver;
  const char* reported;
  friend void PrintTo(const RealTimeCase& c, std::ostream* out) { *out << "SDL_AUDIODRIVER=" << c.sdlDriver; }
};

class RealTimeOutput : public ::testing::TestWithParam<RealTimeCase> {};

TEST_P(RealTimeOutput, AHalfSecondVoiceEndsAfterAboutHalfASecond) {
  ScopedEnv driver("SDL_AUDIODRIVER", GetParam().sdlDriver);
  ScratchFolder dir;
  ::testing::internal::CaptureStderr();
  DeviceSystem device;
  ASSERT_EQ(device.driver(), GetParam().reported);
  DUET_SOUND* sound = nullptr;
  const std::string path = writeTone(dir.path("half.wav"), {.hz = 440, .amplitude = 0.5, .frames = 24000});
  ASSERT_EQ(DuetAudio_System_CreateSound(device.system, path.c_str(), DUET_SOFTWARE, nullptr, &sound), DUET_OK);
  DUET_CHANNEL* voice = nullptr;
  const auto start = Clock::now();
  ASSERT_EQ(DuetAudio_System_PlaySound(device.system, DUET_CHANNEL_FREE, sound, 0, &voice), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Update(device.system), DUET_OK);

  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  unsigned position = 0;
  ASSERT_EQ(DuetAudio_Channel_GetPosition(voice, &position, DUET_TIMEUNIT_MS), DUET_OK);
  EXPECT_GT(position, 0u);
  while (isPlaying(voice) && Clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_FALSE(isPlaying(voice));
  EXPECT_GT(seconds, 0.35);
  EXPECT_LT(seconds, 2.0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(DeviceOutput, RealTimeOutput,
                         ::testing::Values(RealTimeCase{"dummy", "dummy"}, RealTimeCase{"no-such-driver", "none"}),
                         [](const auto& info) { return std::string(info.param.reported); });

// The disk driver writes exactly what the callback rendered: closing with a
// loud voice sounding must end in silence, with no step on the way.
TEST(DeviceOutput, ClosingWithAVoiceSoundingLetsItsFadeReachTheDevice) {
  ScratchFolder dir;
  const std::string file = dir.path("out.raw");
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
  const Tone tone{.hz = 200, .amplitude = 0.8};
  const std::string path = writeTone(dir.path("t.wav"), tone);
  ::testing::internal::CaptureStderr();
  {
    DeviceSystem device;
    ASSERT_EQ(device.driver(), "disk");
    int rate = 0;
    DuetAudio_GetOutputRate(device.system, &rate);
    ASSERT_EQ(rate, 48000);
    DUET_SOUND* sound = nullptr;
    ASSERT_EQ(DuetAudio_System_CreateSound(device.system, path.c_str(), DUET_SOFTWARE, nullptr, &sound), DUET_OK);
    DUET_CHANNEL* voice = nullptr;
    DuetAudio_System_PlaySound(device.system, DUET_CHANNEL_FREE, sound, 0, &voice);
    DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL);
    DuetAudio_System_Update(device.system);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(DuetAudio_System_Close(device.system), DUET_OK);
    device.system = nullptr;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the disk driver's warnings too

  std::vector<float> stereo(std::filesystem::file_size(file) / sizeof(float));
  std::ifstream(file, std::ios::binary)
      .read(reinterpret_cast<char*>(stereo.data()), std::streamsize(stereo.size() * sizeof(float)));
  const auto left = channelOf(stereo, 0);
  ASSERT_GT(left.size(), 48000u / 10);
  EXPECT_GT(rms(left, 0, 4800), 0.3);                           // it sounded
  EXPECT_TRUE(allZero({left.end() - 1024, left.end()}));        // it ended silent
  EXPECT_LE(maxStep(left), maxStep(toneSamples(tone)) * 1.05);  // with no click on the way
}

}  // namespace
}  // namespace duet::audio::test
