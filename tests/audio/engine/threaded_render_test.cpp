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
      if (DuetAudio_Render(system.get(), out.data(), 128) != FMOD_OK) sane = false;
      for (float s : out)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) sane = false;
      ++blocks;
    }
  });

  std::vector<FMOD_SOUND*> sounds{system.load(shortTone), system.load(longTone)};
  std::vector<FMOD_CHANNEL*> voices;
  for (int i = 0; i < 3000; ++i) {
    FMOD_SOUND* sound = sounds[size_t(i) % sounds.size()];
    FMOD_CHANNEL* voice = nullptr;
    ASSERT_EQ(FMOD_System_PlaySound(system.get(), FMOD_CHANNEL_FREE, sound, i % 7 == 0, &voice), FMOD_OK);
    FMOD_Channel_SetVolume(voice, float(i % 10) / 10);
    FMOD_Channel_SetPan(voice, float(i % 3) - 1);
    FMOD_Channel_SetFrequency(voice, 22050.0f + float(i % 5) * 10000.0f - 20000.0f);
    FMOD_Channel_SetMode(voice, i % 2 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    FMOD_System_Update(system.get());
    voices.push_back(voice);
    // Work on older voices, live or not.
    FMOD_CHANNEL* older = voices[size_t(i) / 2];
    FMOD_BOOL playing = 0;
    FMOD_Channel_IsPlaying(older, &playing);
    unsigned position = 0;
    FMOD_Channel_GetPosition(older, &position, FMOD_TIMEUNIT_PCM);
    FMOD_Channel_SetPosition(older, 100, FMOD_TIMEUNIT_PCM);
    FMOD_Channel_SetPaused(older, i % 3 == 0);
    if (i % 4 == 0) FMOD_Channel_Stop(older);
    if (i % 500 == 250) {
      // Release a sound while it sounds, and load it again.
      const size_t which = size_t(i / 500) % sounds.size();
      ASSERT_EQ(FMOD_Sound_Release(sounds[which]), FMOD_OK);
      sounds[which] = system.load(which == 0 ? shortTone : longTone);
    }
    if (i % 50 == 0) {
      // Make sure the two threads really interleave, however they are scheduled.
      const long seen = blocks.load();
      while (blocks.load() == seen) std::this_thread::yield();
    }
  }
  for (FMOD_SOUND* sound : sounds) FMOD_Sound_Release(sound);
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
    FMOD_SYSTEM* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(FMOD_System_Init(system, 8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD_SOUND* sound = nullptr;
    ASSERT_EQ(FMOD_System_CreateSound(system, tone.c_str(), FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
    if (cycle % 3 == 1) {
      ASSERT_EQ(FMOD_Sound_Release(sound), FMOD_OK);
    } else if (cycle % 3 == 2) {
      FMOD_CHANNEL* voice = nullptr;
      ASSERT_EQ(FMOD_System_PlaySound(system, FMOD_CHANNEL_FREE, sound, 0, &voice), FMOD_OK);
      ASSERT_EQ(FMOD_System_Update(system), FMOD_OK);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_EQ(FMOD_System_Close(system), FMOD_OK);
  }
}

}  // namespace
}  // namespace duet::audio::test
