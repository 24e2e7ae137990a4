// The caller's thread and the render thread at once: every call made
// while another thread renders without pause. The thread-sanitizer build
// runs this to prove the two sides share nothing unsynchronised.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "scoped_env.h"

namespace duet::audio::test {
namespace {

TEST(ThreadedRender, EveryCallIsSafeWhileAnotherThreadRenders) {
  ScratchFolder dir;
  OfflineSystem system(8);
  const std::string shortTone = writeTone(dir.path("short.wav"), {.hz = 500, .amplitude = 0.5, .frames = 2400});
  const std::string longTone = writeTone(dir.path("long.wav"), {.hz = 700, .amplitude = 0.5, .channels = 2});

  std::atomic<bool> running{true};
  std::atomic<bool> sane{true};
  std::atomic<long> blocks{0};
  std::thread renderer([&] {
    std::vector<float> out(2 * 128);
    while (running.load()) {
      if (DuetAudio_Render(system.get(), out.data(), 128) != DUET_OK) sane = false;
      for (float s : out)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) sane = false;
      ++blocks;
    }
  });

  std::vector<DUET_SOUND*> sounds{system.load(shortTone), system.load(longTone)};
  std::vector<DUET_CHANNEL*> voices;
  for (int i = 0; i < 3000; ++i) {
    DUET_SOUND* sound = sounds[size_t(i) % sounds.size()];
    DUET_CHANNEL* voice = nullptr;
    ASSERT_EQ(DuetAudio_System_PlaySound(system.get(), DUET_CHANNEL_FREE, sound, i % 7 == 0, &voice), DUET_OK);
    DuetAudio_Channel_SetVolume(voice, float(i % 10) / 10);
    DuetAudio_Channel_SetPan(voice, float(i % 3) - 1);
    DuetAudio_Channel_SetFrequency(voice, 22050.0f + float(i % 5) * 10000.0f - 20000.0f);
    DuetAudio_Channel_SetMode(voice, i % 2 ? DUET_LOOP_NORMAL : DUET_LOOP_OFF);
    DuetAudio_System_Update(system.get());
    voices.push_back(voice);
    // Work on older voices, live or not.
    DUET_CHANNEL* older = voices[size_t(i) / 2];
    DUET_BOOL playing = 0;
    DuetAudio_Channel_IsPlaying(older, &playing);
    unsigned position = 0;
    DuetAudio_Channel_GetPosition(older, &position, DUET_TIMEUNIT_PCM);
    DuetAudio_Channel_SetPosition(older, 100, DUET_TIMEUNIT_PCM);
    DuetAudio_Channel_SetPaused(older, i % 3 == 0);
    if (i % 4 == 0) DuetAudio_Channel_Stop(older);
    if (i % 500 == 250) {
      // Release a sound while it sounds, and load it again.
      const size_t which = size_t(i / 500) % sounds.size();
      ASSERT_EQ(DuetAudio_Sound_Release(sounds[which]), DUET_OK);
      sounds[which] = system.load(which == 0 ? shortTone : longTone);
    }
    if (i % 50 == 0) {
      // Make sure the two threads really interleave, however they are scheduled.
      const long seen = blocks.load();
      while (blocks.load() == seen) std::this_thread::yield();
    }
  }
  for (DUET_SOUND* sound : sounds) DuetAudio_Sound_Release(sound);
  const long before = blocks.load();
  while (blocks.load() < before + 10) std::this_thread::yield();
  running = false;
  renderer.join();
  EXPECT_TRUE(sane.load());
  EXPECT_EQ(system.sounding(), 0);
}

// The device opens on a thread of the system's own while the caller goes
// straight on: decoding, playing, releasing and closing right after Init
// meet the opening (and then the audio thread) without a race.
TEST(ThreadedRender, CallsRightAfterInitMeetTheOpeningDevice) {
  test_support::ScopedEnv dummyDriver("SDL_AUDIODRIVER", "dummy");
  ScratchFolder dir;
  const std::string tone = writeTone(dir.path("t.wav"), {.hz = 500, .amplitude = 0.5, .frames = 4800});
  for (int cycle = 0; cycle < 6; ++cycle) {
    DUET_SYSTEM* system = nullptr;
    ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
    ASSERT_EQ(DuetAudio_System_Init(system, 8, DUET_INIT_NORMAL, nullptr), DUET_OK);
    DUET_SOUND* sound = nullptr;
    ASSERT_EQ(DuetAudio_System_CreateSound(system, tone.c_str(), DUET_SOFTWARE, nullptr, &sound), DUET_OK);
    if (cycle % 3 == 1) {
      ASSERT_EQ(DuetAudio_Sound_Release(sound), DUET_OK);
    } else if (cycle % 3 == 2) {
      DUET_CHANNEL* voice = nullptr;
      ASSERT_EQ(DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &voice), DUET_OK);
      ASSERT_EQ(DuetAudio_System_Update(system), DUET_OK);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_EQ(DuetAudio_System_Close(system), DUET_OK);
  }
}

}  // namespace
}  // namespace duet::audio::test
