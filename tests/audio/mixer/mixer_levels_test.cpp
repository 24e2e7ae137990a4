// Levels, pan, pitch and summing, heard through the render call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

// Each test writes a generated sound to a scratch file, loads it, starts a voice, changes a
// setting through the C calls and measures the samples that an offline render returns. Tests that
// pass false to play make their settings and call Update before the first render, so the whole
// output is measured with them. Tests that change a sounding voice first render a short stretch to
// let the change ramp or fade, then measure the next one. Expected levels follow from a sine of
// peak a having an RMS of a / sqrt(2), here 0.8 / 1.414 = 0.566.
constexpr double kAmplitude = 0.8;

class MixerLevels : public ::testing::Test {
 protected:
  // Declared before the system, so it is destroyed after it: the folder object outlives the system
  // that loads from it.
  ScratchFolder dir;
  OfflineSystem system;
  // A second tone in the same test needs its own name, or it is written to the same path as the
  // first.
  DUET_SOUND* loadTone(const Tone& tone, const std::string& name = "tone.wav") {
    return system.load(writeTone(dir.path(name), tone));
  }
  DUET_SOUND* sine1k() { return loadTone({.hz = 1000, .amplitude = kAmplitude}); }
};

TEST_F(MixerLevels, MonoSineAtHalfVolumeComesOutAtHalfItsRmsOnBothChannels) {
  DUET_CHANNEL* voice = system.play(sine1k(), false);
  ASSERT_EQ(DuetAudio_Channel_SetVolume(voice, 0.5f), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Update(system.get()), DUET_OK);
  const auto out = system.render(24000);
  // 0.5 * 0.8 / sqrt(2) = 0.283. The 24000 frames hold 500 whole cycles, so no partial cycle
  // shifts the RMS.
  const double expected = 0.5 * kAmplitude / std::sqrt(2.0);
  EXPECT_NEAR(rms(channelOf(out, 0)), expected, expected * 0.005);
  EXPECT_NEAR(rms(channelOf(out, 1)), expected, expected * 0.005);
}

TEST_F(MixerLevels, VolumeIsClampedToZeroToOne) {
  DUET_CHANNEL* loud = system.play(sine1k(), false);
  ASSERT_EQ(DuetAudio_Channel_SetVolume(loud, 3.0f), DUET_OK);
  DuetAudio_System_Update(system.get());
  // Unclamped, a gain of 3 would peak at 2.4 and be cut to 1 by the mix's own clamp, which still
  // gives an RMS far outside this tolerance.
  EXPECT_NEAR(rms(channelOf(system.render(4800), 0)), kAmplitude / std::sqrt(2.0), 0.01);
  ASSERT_EQ(DuetAudio_Channel_SetVolume(loud, -2.0f), DUET_OK);
  system.render(4800);  // the ramp down
  // Exact silence also tells a clamp to 0 from a negative gain, which would give an inverted tone
  // with an ordinary RMS.
  EXPECT_TRUE(allZero(system.render(4800)));
}

// The expected gains follow min(1, 1 - pan) on the left and min(1, 1 + pan) on the right, with pan
// first clamped to [-1, 1]. Pan -0.5 gives 1 and 0.5, and 7 counts as 1, giving 0 and 1.
struct PanCase {
  float pan;
  double left, right;  // expected gains
  friend void PrintTo(const PanCase& c, std::ostream* out) {
    *out << "pan " << c.pan << " (gains " << c.left << " and " << c.right << ")";
  }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one MixerLevels already has.
class MonoPan : public MixerLevels, public ::testing::WithParamInterface<PanCase> {};

TEST_P(MonoPan, FollowsTheBalanceLaw) {
  const PanCase c = GetParam();
  DUET_CHANNEL* voice = system.play(sine1k(), false);
  ASSERT_EQ(DuetAudio_Channel_SetPan(voice, c.pan), DUET_OK);
  DuetAudio_System_Update(system.get());
  const auto out = system.render(9600);
  const double full = kAmplitude / std::sqrt(2.0);
  // The tolerance is absolute because a gain of 0 would make a relative one zero.
  EXPECT_NEAR(rms(channelOf(out, 0)), c.left * full, 0.002);
  EXPECT_NEAR(rms(channelOf(out, 1)), c.right * full, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Pans, MonoPan,
                         ::testing::Values(PanCase{-1.0f, 1.0, 0.0}, PanCase{-0.5f, 1.0, 0.5}, PanCase{0.0f, 1.0, 1.0},
                                           PanCase{0.5f, 0.5, 1.0}, PanCase{1.0f, 0.0, 1.0}, PanCase{7.0f, 0.0, 1.0},
                                           PanCase{-7.0f, 1.0, 0.0}));

TEST_F(MixerLevels, StereoSoundKeepsItsChannelsAndPanActsAsBalance) {
  // Left a 1 kHz sine, right silent: nothing may leak across.
  DUET_SOUND* sound = loadTone({.hz = 1000, .amplitude = kAmplitude, .rightAmplitude = 0, .channels = 2});
  DUET_CHANNEL* voice = system.play(sound);
  auto out = system.render(9600);
  EXPECT_NEAR(rms(channelOf(out, 0)), kAmplitude / std::sqrt(2.0), 0.002);
  EXPECT_TRUE(allZero(channelOf(out, 1)));

  // Balance only turns the left side down, to 0.5. A pan that moved sound across would put some of
  // the sine into the silent right side and fail the last check.
  ASSERT_EQ(DuetAudio_Channel_SetPan(voice, 0.5f), DUET_OK);
  system.render(480);  // the ramp
  out = system.render(9600);
  EXPECT_NEAR(rms(channelOf(out, 0)), 0.5 * kAmplitude / std::sqrt(2.0), 0.002);
  EXPECT_TRUE(allZero(channelOf(out, 1)));
}

TEST_F(MixerLevels, SpeedOneAndAHalfPlaysAThousandHertzSineAtFifteenHundred) {
  DUET_CHANNEL* voice = system.play(sine1k(), false);
  float base = 0;
  ASSERT_EQ(DuetAudio_Channel_GetFrequency(voice, &base), DUET_OK);
  EXPECT_EQ(base, 48000.0f);
  // 48000 * 1.5 = 72000 source frames a second, so 1000 Hz is heard as 1500 Hz.
  ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, base * 1.5f), DUET_OK);
  DuetAudio_System_Update(system.get());
  const double hz = measuredFrequency(channelOf(system.render(24000), 0), kOutputRate);
  EXPECT_NEAR(hz, 1500.0, 1500.0 * 0.001);
}

TEST_F(MixerLevels, ASoundAtAnotherRateKeepsItsPitch) {
  // One second of sound, of which the render below uses half. Played without rate conversion, the
  // tone would come out near 1000 * 48000 / 22050 = 2177 Hz.
  DUET_CHANNEL* voice = system.play(loadTone({.hz = 1000, .amplitude = kAmplitude, .rate = 22050, .frames = 22050}));
  float base = 0;
  ASSERT_EQ(DuetAudio_Channel_GetFrequency(voice, &base), DUET_OK);
  EXPECT_EQ(base, 22050.0f);
  const auto left = channelOf(system.render(24000), 0);
  EXPECT_NEAR(measuredFrequency(left, kOutputRate), 1000.0, 1.0);
  EXPECT_NEAR(rms(left), kAmplitude / std::sqrt(2.0), 0.005);
}

TEST_F(MixerLevels, NegativeFrequencyPlaysBackwards) {
  // A rising ramp played backwards from its last frame falls.
  std::vector<float> ramp(4800);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / float(ramp.size());
  const std::string path = dir.path("ramp.wav");
  writeSoundFile(path, ramp, kOutputRate, 1);
  DUET_CHANNEL* voice = system.play(system.load(path), false);
  // 4799 is the last of the 4800 frames. Going back one frame for each output frame, 2400 frames
  // of render stop at 2399, well before the sound's start.
  ASSERT_EQ(DuetAudio_Channel_SetPosition(voice, 4799, DUET_TIMEUNIT_PCM), DUET_OK);
  ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, -48000.0f), DUET_OK);
  DuetAudio_System_Update(system.get());
  const auto left = channelOf(system.render(2400), 0);
  // Past the 5 ms fade-in (a start away from frame 0), it falls frame by frame.
  for (size_t i = 300; i < left.size(); ++i) ASSERT_LT(left[i], left[i - 1]) << i;
  unsigned position = 0;
  ASSERT_EQ(DuetAudio_Channel_GetPosition(voice, &position, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(position, 4799u - 2400u);
}

TEST_F(MixerLevels, FrequencyZeroHoldsTheVoiceStillAndSilent) {
  DUET_CHANNEL* voice = system.play(sine1k());
  system.render(1000);
  ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, 0.0f), DUET_OK);
  system.render(480);  // the fade
  unsigned before = 0, after = 0;
  // Read after the fade, so that frames played while fading out don't count as movement.
  DuetAudio_Channel_GetPosition(voice, &before, DUET_TIMEUNIT_PCM);
  EXPECT_TRUE(allZero(system.render(96000)));
  DuetAudio_Channel_GetPosition(voice, &after, DUET_TIMEUNIT_PCM);
  EXPECT_EQ(before, after);
  DUET_BOOL playing = 0;
  // A frequency of 0 holds the voice but does not end it, so it must still report that it is
  // playing.
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &playing), DUET_OK);
  EXPECT_TRUE(playing);
}

TEST_F(MixerLevels, TwoVoicesSum) {
  DUET_SOUND* a = sine1k();
  DUET_SOUND* b = loadTone({.hz = 1500, .amplitude = 0.15}, "b.wav");  // the sum stays inside [-1, 1]
  // Each alone, then both together, each time from the sounds' first frame.
  auto alone = [&](DUET_SOUND* sound) {
    DUET_CHANNEL* voice = system.play(sound);
    auto out = system.render(4800);
    DuetAudio_Channel_Stop(voice);
    system.render(4800);  // let the stop fade pass
    return out;
  };
  const auto aAlone = alone(a);
  const auto bAlone = alone(b);
  // Both voices start before a single Update and render, so they begin on the same output frame.
  // One frame of offset would shift the 1 kHz sine by up to about 0.1, far above the 1e-6 allowed
  // below.
  DuetAudio_System_PlaySound(system.get(), DUET_CHANNEL_FREE, a, 0, nullptr);
  DuetAudio_System_PlaySound(system.get(), DUET_CHANNEL_FREE, b, 0, nullptr);
  DuetAudio_System_Update(system.get());
  const auto both = system.render(4800);
  double worst = 0;
  for (size_t i = 0; i < both.size(); ++i) worst = std::max(worst, std::fabs(double(both[i]) - aAlone[i] - bAlone[i]));
  EXPECT_LT(worst, 1e-6);
  // Guards against a silent second voice, which would pass the difference check because its own
  // recording would be silent too.
  EXPECT_GT(rms(both), rms(aAlone));
}

// With the limiter off (as this suite runs), what is left of an overload's
// safety is the clamp.
TEST_F(MixerLevels, WithoutTheLimiterTheMixIsClampedToPlusMinusOne) {
  DUET_SOUND* sound = loadTone({.hz = 1000, .amplitude = 0.9});
  // Four copies in phase would peak at 4 * 0.9 = 3.6.
  for (int i = 0; i < 4; ++i) DuetAudio_System_PlaySound(system.get(), DUET_CHANNEL_FREE, sound, 0, nullptr);
  DuetAudio_System_Update(system.get());
  const auto out = system.render(4800);
  EXPECT_LE(peak(out), 1.0);
  // Reaching exactly 1 shows that the mix really was overloaded and was cut at the limit, not
  // scaled to somewhere below it.
  EXPECT_EQ(peak(out), 1.0);
}

// ---- Values that make no sound sense ---------------------------------------

enum class Setting { Volume, Pan, Frequency };
struct BadValueCase {
  const char* name;
  Setting setting;
  float value;
  bool silent;  // what the value counts as: 0 volume or 0 frequency is silence
  friend void PrintTo(const BadValueCase& c, std::ostream* out) { *out << c.name; }
};

class BadValues : public MixerLevels, public ::testing::WithParamInterface<BadValueCase> {
 protected:
  // The calls must accept the value and return DUET_OK. A failed ASSERT here leaves only this
  // helper, and the calling test runs on.
  void set(DUET_CHANNEL* voice, const BadValueCase& c) {
    switch (c.setting) {
      case Setting::Volume: ASSERT_EQ(DuetAudio_Channel_SetVolume(voice, c.value), DUET_OK); break;
      case Setting::Pan: ASSERT_EQ(DuetAudio_Channel_SetPan(voice, c.value), DUET_OK); break;
      case Setting::Frequency: ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, c.value), DUET_OK); break;
    }
  }
  static bool allFinite(const std::vector<float>& out) {
    return std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); });
  }
};

TEST_P(BadValues, SetBeforeTheFirstFrameNeverReachTheMix) {
  const BadValueCase c = GetParam();
  DUET_CHANNEL* voice = system.play(sine1k(), false);
  set(voice, c);
  DuetAudio_System_Update(system.get());
  const auto out = system.render(4800);
  EXPECT_TRUE(allFinite(out));
  if (c.silent) {
    // Silence is required from the very first frame: the value was set before any sound, so there
    // is nothing to fade out.
    EXPECT_TRUE(allZero(out));
  } else {
    // The RMS is over both channels together. An infinite pan clamped to one side would silence
    // the other and give 0.4 instead of 0.566.
    EXPECT_NEAR(rms(out), kAmplitude / std::sqrt(2.0), 0.01);  // pan counts as centre
  }
}

TEST_P(BadValues, SetOnASoundingVoiceNeverReachTheMix) {
  const BadValueCase c = GetParam();
  DUET_CHANNEL* voice = system.play(sine1k());
  system.render(1000);
  set(voice, c);
  // These 480 frames may still hold the fade from the old setting, so they need only be finite.
  // Silence is asked of the frames after them.
  EXPECT_TRUE(allFinite(system.render(480)));
  const auto settled = system.render(4800);
  EXPECT_TRUE(allFinite(settled));
  if (c.silent) {
    EXPECT_TRUE(allZero(settled));
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Infinite volume counts as 0, unlike a finite 3.0, which is clamped to 1. The case names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(NonFinite, BadValues,
                         ::testing::Values(BadValueCase{"NaNVolume", Setting::Volume, kNaN, true},
                                           BadValueCase{"InfiniteVolume", Setting::Volume, kInf, true},
                                           BadValueCase{"NaNPan", Setting::Pan, kNaN, false},
                                           BadValueCase{"InfinitePan", Setting::Pan, -kInf, false},
                                           BadValueCase{"NaNFrequency", Setting::Frequency, kNaN, true},
                                           BadValueCase{"InfiniteFrequency", Setting::Frequency, kInf, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duet::audio::test
