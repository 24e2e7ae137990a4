// A voice's life as the caller sees it: playing, paused, ended, stopped,
// stolen; handles that outlive their voice, and a voice whose serial comes
// back; settings made before the first frame; positions.
#include <gtest/gtest.h>

#include <cmath>

#include "api/internal_calls.h"
#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

constexpr double kAmplitude = 0.8;

class VoiceLifecycle : public ::testing::Test {
 protected:
  ScratchFolder dir;
  OfflineSystem system;
  // One second of 1 kHz at 48 kHz unless told otherwise.
  DUET_SOUND* tone(Tone t = {.hz = 1000, .amplitude = kAmplitude}, const std::string& name = "tone.wav") {
    return system.load(writeTone(dir.path(name), t));
  }
  static bool playing(DUET_CHANNEL* voice) {
    DUET_BOOL flag = 0;
    DuetAudio_Channel_IsPlaying(voice, &flag);
    return flag != 0;
  }
};

// ---- Is it playing? --------------------------------------------------------

TEST_F(VoiceLifecycle, PlaysFromTheMomentPlaySoundReturnsBeforeAnyUpdate) {
  DUET_CHANNEL* voice = system.play(tone(), false);
  EXPECT_TRUE(playing(voice));
  DuetAudio_System_Update(system.get());
  system.render(1024);
  EXPECT_TRUE(playing(voice));
  EXPECT_EQ(system.sounding(), 1);
}

TEST_F(VoiceLifecycle, PlaysWhilePausedWhetherStartedPausedOrPausedLater) {
  DUET_SOUND* sound = tone();
  DUET_CHANNEL* startedPaused = system.play(sound, true, true);
  EXPECT_TRUE(allZero(system.render(48000 * 2)));  // longer than the sound
  EXPECT_TRUE(playing(startedPaused));

  DUET_CHANNEL* pausedLater = system.play(sound);
  system.render(1000);
  ASSERT_EQ(DuetAudio_Channel_SetPaused(pausedLater, 1), DUET_OK);
  system.render(48000 * 2);
  EXPECT_TRUE(playing(pausedLater));
  EXPECT_EQ(system.sounding(), 0);  // paused voices at rest are not mixed

  ASSERT_EQ(DuetAudio_Channel_SetPaused(startedPaused, 0), DUET_OK);
  EXPECT_GT(rms(system.render(4800)), 0.1);
}

TEST_F(VoiceLifecycle, ANonLoopingVoiceEndsAtTheSoundsEndAndIsThenRefused) {
  DUET_CHANNEL* voice = system.play(tone({.hz = 1000, .amplitude = kAmplitude, .frames = 4800}));
  const auto out = system.render(9600);
  EXPECT_GT(rms(channelOf(out, 0), 0, 4800), 0.5);
  EXPECT_TRUE(allZero(std::vector<float>(out.begin() + 2 * 4801, out.end())));
  DUET_BOOL flag = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &flag), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(system.sounding(), 0);
}

TEST_F(VoiceLifecycle, ALoopingVoiceDoesNotEnd) {
  DUET_CHANNEL* voice = system.play(tone({.hz = 1000, .amplitude = kAmplitude, .frames = 4800}), false);
  ASSERT_EQ(DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL), DUET_OK);
  DuetAudio_System_Update(system.get());
  const auto out = system.render(48000);
  EXPECT_TRUE(playing(voice));
  EXPECT_NEAR(rms(out), kAmplitude / std::sqrt(2.0), 0.01);
}

TEST_F(VoiceLifecycle, AStoppedVoiceIsRefusedAndFadesOut) {
  DUET_CHANNEL* voice = system.play(tone());
  system.render(1000);
  ASSERT_EQ(DuetAudio_Channel_Stop(voice), DUET_OK);
  DUET_BOOL flag = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &flag), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DuetAudio_Channel_Stop(voice), DUET_ERR_INVALID_HANDLE);
  const auto fade = system.render(240);
  EXPECT_GT(peak(fade), 0.0);
  EXPECT_TRUE(allZero(system.render(4800)));
  EXPECT_EQ(system.sounding(), 0);
}

// ---- Stale handles ---------------------------------------------------------

enum class Ending { Stopped, Stolen, Ended };
const char* endingName(Ending ending) {
  return ending == Ending::Stopped ? "Stopped" : ending == Ending::Stolen ? "Stolen" : "Ended";
}
void PrintTo(Ending ending, std::ostream* out) { *out << endingName(ending); }

class StaleHandle : public VoiceLifecycle, public ::testing::WithParamInterface<Ending> {};

// One channel, so the next voice takes the very slot the old handle named.
TEST_P(StaleHandle, IsRefusedAndNeverReachesTheChannelsNextVoice) {
  OfflineSystem one(1);
  DUET_SOUND* shortTone =
      one.load(writeTone(dir.path("short.wav"), {.hz = 1000, .amplitude = kAmplitude, .frames = 480}));
  DUET_SOUND* longTone = one.load(writeTone(dir.path("long.wav"), {.hz = 1000, .amplitude = kAmplitude}));
  DUET_CHANNEL* old = one.play(shortTone);
  one.render(100);
  if (GetParam() == Ending::Stopped) DuetAudio_Channel_Stop(old);
  if (GetParam() == Ending::Ended) one.render(1000);
  DUET_CHANNEL* next = one.play(longTone);  // steals when the old one still plays
  EXPECT_NE(old, next);

  DUET_BOOL flag = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(old, &flag), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DuetAudio_Channel_SetVolume(old, 0.0f), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_SetPaused(old, 1), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_SetPosition(old, 10, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_Stop(old), DUET_ERR_INVALID_HANDLE);
  float frequency = 0;
  EXPECT_EQ(DuetAudio_Channel_GetFrequency(old, &frequency), DUET_ERR_INVALID_HANDLE);

  one.render(480);
  EXPECT_NEAR(rms(one.render(4800)), kAmplitude / std::sqrt(2.0), 0.01);
  EXPECT_TRUE(playing(next));
}

INSTANTIATE_TEST_SUITE_P(Endings, StaleHandle, ::testing::Values(Ending::Stopped, Ending::Stolen, Ending::Ended),
                         [](const auto& info) { return std::string(endingName(info.param)); });

// ---- A serial that comes back ----------------------------------------------

// A voice serial's width in a 32-bit handle.
constexpr int kNarrowSerialBits = 16;

// With 32-bit handles, 65536 voices (with sounds and systems) after a
// voice the next may get its serial, and in the same channel its very
// handle. That old handle then names the new voice, which a 16-bit
// generation cannot help; but the engine still tells the new voice from
// the old: it plays its own sound with its own settings from its own
// start, and lives until its own end. The same widths here as in a page.
class ReturningSerial : public VoiceLifecycle, public ::testing::WithParamInterface<Ending> {
 protected:
  void SetUp() override { narrowVoiceSerials(kNarrowSerialBits); }
  void TearDown() override { narrowVoiceSerials(0); }
};

TEST_P(ReturningSerial, TheChannelsNextVoiceIsStillAVoiceOfItsOwn) {
  DUET_SOUND* low = tone({.hz = 440, .amplitude = kAmplitude, .frames = 4800}, "low.wav");
  DUET_SOUND* high = tone({.hz = 1000, .amplitude = kAmplitude}, "high.wav");
  DUET_CHANNEL* old = nullptr;
  ASSERT_EQ(DuetAudio_System_PlaySound(system.get(), 0, low, 0, &old), DUET_OK);
  if (GetParam() == Ending::Stolen) {
    ASSERT_EQ(DuetAudio_Channel_SetMode(old, DUET_LOOP_NORMAL), DUET_OK);
  }
  ASSERT_EQ(DuetAudio_System_Update(system.get()), DUET_OK);
  system.render(2400);
  if (GetParam() == Ending::Stopped) {
    ASSERT_EQ(DuetAudio_Channel_Stop(old), DUET_OK);
  }
  if (GetParam() != Ending::Stolen) system.render(4800);  // over: ended, or faded out
  // The serials between go by on another channel: 65534 voices take the
  // 65535 of them, as serials skip 0.
  for (int i = 0; i < (1 << kNarrowSerialBits) - 2; ++i) {
    DUET_CHANNEL* passing = nullptr;
    ASSERT_EQ(DuetAudio_System_PlaySound(system.get(), 1, high, 1, &passing), DUET_OK);
  }
  DUET_CHANNEL* next = nullptr;
  ASSERT_EQ(DuetAudio_System_PlaySound(system.get(), 0, high, 0, &next), DUET_OK);
  ASSERT_EQ(next, old);  // the serial has come back
  ASSERT_EQ(DuetAudio_Channel_SetVolume(next, 0.5f), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Update(system.get()), DUET_OK);
  unsigned position = 1;
  EXPECT_EQ(DuetAudio_Channel_GetPosition(next, &position, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(position, 0u);

  const std::vector<float> heard = channelOf(system.render(4800), 0);
  const std::vector<float> settled(heard.begin() + 480, heard.end());  // past a stolen voice's fade
  EXPECT_NEAR(measuredFrequency(settled, kOutputRate), 1000.0, 1.0);
  EXPECT_NEAR(rms(settled), 0.5 * kAmplitude / std::sqrt(2.0), 0.01);
  EXPECT_TRUE(playing(next));
  EXPECT_EQ(DuetAudio_Channel_GetPosition(next, &position, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(position, 4800u);
}

INSTANTIATE_TEST_SUITE_P(Endings, ReturningSerial, ::testing::Values(Ending::Stopped, Ending::Stolen, Ending::Ended),
                         [](const auto& info) { return std::string(endingName(info.param)); });

TEST_F(VoiceLifecycle, NullAndForeignHandlesAreRefused) {
  DUET_BOOL flag = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(nullptr, &flag), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(reinterpret_cast<DUET_CHANNEL*>(&flag), &flag), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DuetAudio_Channel_Stop(reinterpret_cast<DUET_CHANNEL*>(uintptr_t(0x12345678))), DUET_ERR_INVALID_HANDLE);
  unsigned length = 0;
  EXPECT_EQ(DuetAudio_Sound_GetLength(nullptr, &length, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Sound_GetLength(reinterpret_cast<DUET_SOUND*>(&length), &length, DUET_TIMEUNIT_PCM),
            DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_System_Update(nullptr), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_System_Update(reinterpret_cast<DUET_SYSTEM*>(&length)), DUET_ERR_INVALID_HANDLE);
}

TEST_F(VoiceLifecycle, AReleasedSoundsHandleIsRefused) {
  DUET_SOUND* sound = tone();
  ASSERT_EQ(DuetAudio_Sound_Release(sound), DUET_OK);
  unsigned length = 0;
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Sound_Release(sound), DUET_ERR_INVALID_HANDLE);
  DUET_CHANNEL* voice = nullptr;
  EXPECT_EQ(DuetAudio_System_PlaySound(system.get(), DUET_CHANNEL_FREE, sound, 0, &voice), DUET_ERR_INVALID_HANDLE);
  // A sound made later in the freed record has a handle of its own.
  DUET_SOUND* later = tone();
  EXPECT_NE(later, sound);
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_HANDLE);
}

// ---- Channels --------------------------------------------------------------

TEST_F(VoiceLifecycle, AllChannelsBusyStealsTheOldestVoice) {
  OfflineSystem two(2);
  DUET_SOUND* sound = two.load(writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.3}));
  DUET_CHANNEL* first = two.play(sound);
  DUET_CHANNEL* second = two.play(sound);
  two.render(100);
  DUET_CHANNEL* third = two.play(sound);
  EXPECT_FALSE(playing(first));
  EXPECT_TRUE(playing(second));
  EXPECT_TRUE(playing(third));
  two.render(100);
  EXPECT_EQ(two.sounding(), 3);  // two voices and the stolen one's fade tail
  two.render(480);
  EXPECT_EQ(two.sounding(), 2);
}

// A play on full channels steals the oldest voice that does not loop, and
// a loop only when every voice loops. Each row: the voices in the order
// they started ('L' loops, 'o' does not, 'l' looped and was set not to),
// and which of them the next play steals.
struct StealCase {
  const char* voices;
  int stolen;
};
void PrintTo(const StealCase& c, std::ostream* os) { *os << c.voices << ", stealing voice " << c.stolen; }

class StealChoice : public VoiceLifecycle, public ::testing::WithParamInterface<StealCase> {};

TEST_P(StealChoice, TakesTheOldestOneShotAndALoopOnlyWhenAllLoop) {
  const std::string voices = GetParam().voices;
  OfflineSystem full(int(voices.size()));
  DUET_SOUND* sound = full.load(writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.1}));
  std::vector<DUET_CHANNEL*> started;
  for (char kind : voices) {
    DUET_CHANNEL* voice = full.play(sound, false);
    if (kind != 'o') {
      ASSERT_EQ(DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL), DUET_OK);
    }
    if (kind == 'l') {
      ASSERT_EQ(DuetAudio_Channel_SetMode(voice, DUET_LOOP_OFF), DUET_OK);
    }
    DuetAudio_System_Update(full.get());
    full.render(100);
    started.push_back(voice);
  }
  DUET_CHANNEL* next = full.play(sound);
  EXPECT_TRUE(playing(next));
  for (int i = 0; i < int(started.size()); ++i)
    EXPECT_EQ(playing(started[size_t(i)]), i != GetParam().stolen) << "voice " << i << " of " << voices;
}

INSTANTIATE_TEST_SUITE_P(Voices, StealChoice,
                         ::testing::Values(StealCase{"oo", 0}, StealCase{"Lo", 1}, StealCase{"oLo", 0},
                                           StealCase{"LLoLo", 2}, StealCase{"LL", 0}, StealCase{"Ll", 1}),
                         [](const auto& info) { return std::string(info.param.voices); });

TEST_F(VoiceLifecycle, AGivenChannelIndexTakesThatChannel) {
  OfflineSystem two(2);
  DUET_SOUND* sound = two.load(writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.3}));
  DUET_CHANNEL* first = nullptr;
  DUET_CHANNEL* again = nullptr;
  ASSERT_EQ(DuetAudio_System_PlaySound(two.get(), 1, sound, 0, &first), DUET_OK);
  ASSERT_EQ(DuetAudio_System_PlaySound(two.get(), 1, sound, 0, &again), DUET_OK);
  EXPECT_FALSE(playing(first));
  EXPECT_TRUE(playing(again));
  EXPECT_EQ(DuetAudio_System_PlaySound(two.get(), 2, sound, 0, &again), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_PlaySound(two.get(), -2, sound, 0, &again), DUET_ERR_INVALID_PARAM);
}

TEST_F(VoiceLifecycle, SettingsMadeBeforeTheUpdateApplyFromTheFirstFrame) {
  DUET_CHANNEL* voice = system.play(tone(), false);
  float base = 0;
  DuetAudio_Channel_GetFrequency(voice, &base);
  ASSERT_EQ(DuetAudio_Channel_SetVolume(voice, 0.25f), DUET_OK);
  ASSERT_EQ(DuetAudio_Channel_SetPan(voice, 1.0f), DUET_OK);
  ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, base * 2), DUET_OK);
  float frequency = 0;
  ASSERT_EQ(DuetAudio_Channel_GetFrequency(voice, &frequency), DUET_OK);
  EXPECT_EQ(frequency, base * 2);
  system.render(256);  // settings still waiting: nothing sounds yet
  EXPECT_EQ(system.sounding(), 0);
  DuetAudio_System_Update(system.get());
  const auto out = system.render(256);
  EXPECT_TRUE(allZero(channelOf(out, 0)));
  const auto right = channelOf(out, 1);
  for (size_t i = 0; i < right.size(); ++i)
    ASSERT_NEAR(right[i], 0.25 * kAmplitude * std::sin(2 * M_PI * 2000.0 * double(i) / 48000), 2e-3) << i;
}

// Creating a sound frees what was released before, but a voice started
// since the last update still waits for the update to reach the mixer.
TEST_F(VoiceLifecycle, AVoiceStartsAtTheUpdateEvenWhenASoundIsCreatedBefore) {
  DUET_CHANNEL* voice = system.play(tone(), false);
  ASSERT_NE(tone({.hz = 500, .amplitude = kAmplitude}, "other.wav"), nullptr);
  EXPECT_TRUE(allZero(system.render(256)));
  EXPECT_EQ(system.sounding(), 0);
  DuetAudio_System_Update(system.get());
  EXPECT_GT(rms(system.render(4800)), 0.1);
  EXPECT_TRUE(playing(voice));
}

// ---- Positions -------------------------------------------------------------

TEST_F(VoiceLifecycle, PositionsSetAndReadBackInFramesAndMilliseconds) {
  DUET_CHANNEL* voice = system.play(tone(), false);
  auto position = [&](DUET_TIMEUNIT unit) {
    unsigned value = 0;
    EXPECT_EQ(DuetAudio_Channel_GetPosition(voice, &value, unit), DUET_OK);
    return value;
  };
  ASSERT_EQ(DuetAudio_Channel_SetPosition(voice, 12000, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(position(DUET_TIMEUNIT_PCM), 12000u);  // before the update
  EXPECT_EQ(position(DUET_TIMEUNIT_MS), 250u);
  DuetAudio_System_Update(system.get());
  system.render(4800);
  EXPECT_EQ(position(DUET_TIMEUNIT_PCM), 16800u);
  EXPECT_EQ(position(DUET_TIMEUNIT_MS), 350u);
  ASSERT_EQ(DuetAudio_Channel_SetPosition(voice, 500, DUET_TIMEUNIT_MS), DUET_OK);
  EXPECT_EQ(position(DUET_TIMEUNIT_PCM), 24000u);  // before the mixer took it up
  system.render(480);
  EXPECT_EQ(position(DUET_TIMEUNIT_PCM), 24480u);
}

TEST_F(VoiceLifecycle, MillisecondsCountInTheSoundsOwnRate) {
  DUET_CHANNEL* voice = system.play(tone({.hz = 1000, .amplitude = 0.5, .rate = 44100, .frames = 88200}));
  ASSERT_EQ(DuetAudio_Channel_SetPosition(voice, 1000, DUET_TIMEUNIT_MS), DUET_OK);
  unsigned frames = 0;
  DuetAudio_Channel_GetPosition(voice, &frames, DUET_TIMEUNIT_PCM);
  EXPECT_EQ(frames, 44100u);
}

TEST_F(VoiceLifecycle, APositionAtOrBeyondTheEndIsRefusedAndChangesNothing) {
  DUET_CHANNEL* voice = system.play(tone());
  system.render(480);
  struct Case {
    unsigned position;
    DUET_TIMEUNIT unit;
    DUET_RESULT expected;
  };
  for (const Case c : {Case{48000, DUET_TIMEUNIT_PCM, DUET_ERR_INVALID_PARAM},
                       Case{4000000000u, DUET_TIMEUNIT_PCM, DUET_ERR_INVALID_PARAM},
                       Case{1000, DUET_TIMEUNIT_MS, DUET_ERR_INVALID_PARAM}, Case{10, 7u, DUET_ERR_INVALID_PARAM},
                       Case{47999, DUET_TIMEUNIT_PCM, DUET_OK}}) {
    unsigned before = 0, after = 0;
    DuetAudio_Channel_GetPosition(voice, &before, DUET_TIMEUNIT_PCM);
    EXPECT_EQ(DuetAudio_Channel_SetPosition(voice, c.position, c.unit), c.expected) << c.position;
    DuetAudio_Channel_GetPosition(voice, &after, DUET_TIMEUNIT_PCM);
    if (c.expected != DUET_OK) {
      EXPECT_EQ(after, before) << c.position;
    }
  }
}

// ---- Releasing and closing while sounding ----------------------------------

TEST_F(VoiceLifecycle, ReleasingASoundWhileItSoundsIsSafe) {
  DUET_SOUND* sound = tone();
  DUET_CHANNEL* voice = system.play(sound);
  DUET_CHANNEL* other = system.play(sound);
  system.render(1000);
  ASSERT_EQ(DuetAudio_Sound_Release(sound), DUET_OK);
  EXPECT_FALSE(playing(voice));
  EXPECT_FALSE(playing(other));
  // The fades still read the sound; the memory goes only after them.
  EXPECT_GT(peak(system.render(100)), 0.0);
  DuetAudio_System_Update(system.get());
  system.render(1000);
  DuetAudio_System_Update(system.get());
  EXPECT_TRUE(allZero(system.render(1000)));
}

TEST_F(VoiceLifecycle, ClosingWithVoicesSoundingAndSoundsAliveIsSafe) {
  DUET_SOUND* sound = tone();
  DUET_CHANNEL* voice = system.play(sound);
  system.play(sound, false);  // never published
  system.render(1000);
  DUET_SYSTEM* handle = system.get();
  system.close();
  EXPECT_EQ(DuetAudio_Channel_Stop(voice), DUET_ERR_INVALID_HANDLE);
  unsigned length = 0;
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Sound_Release(sound), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_System_Update(handle), DUET_ERR_INVALID_HANDLE);
  std::vector<float> out(64);
  EXPECT_EQ(DuetAudio_Render(handle, out.data(), 32), DUET_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace duet::audio::test
