// No clicks: every change of gain is ramped, loops wrap seamlessly, and a
// new voice at frame 0 needs no ramp. "No click" here means no step from
// one frame to the next larger than the sound's own largest step (times
// the number of voices overlapping); cutting a 200 Hz sine at its peak, as
// these tests do, would step by its whole amplitude, 40 times as much.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

constexpr double kAmplitude = 0.8;
constexpr int kPeakFrame = 60;  // a quarter period of 200 Hz at 48 kHz

class Clicks : public ::testing::Test {
 protected:
  ScratchFolder dir;
  Tone tone{.hz = 200, .amplitude = kAmplitude};
  double ownStep = maxStep(toneSamples(tone));
  // Renders up to a peak of the sine, makes the change, renders on, and
  // gives the left channel of it all.
  std::vector<float> around(OfflineSystem& system, const std::function<void()>& change, int framesBefore) {
    auto out = system.render(framesBefore);
    change();
    return channelOf(join(out, system.render(4800)), 0);
  }
};

TEST_F(Clicks, StoppingFadesOut) {
  OfflineSystem system;
  DUET_CHANNEL* voice = system.play(system.load(writeTone(dir.path("t.wav"), tone)));
  const auto left = around(
      system, [&] { DuetAudio_Channel_Stop(voice); }, 240 * 4 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
  EXPECT_TRUE(allZero(std::vector<float>(left.end() - 4000, left.end())));
}

TEST_F(Clicks, PausingAndResumingFade) {
  OfflineSystem system;
  DUET_CHANNEL* voice = system.play(system.load(writeTone(dir.path("t.wav"), tone)));
  auto left = around(
      system, [&] { DuetAudio_Channel_SetPaused(voice, 1); }, 240 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
  // Held at a non-zero sample: resuming there must fade in too.
  left = around(
      system, [&] { DuetAudio_Channel_SetPaused(voice, 0); }, 100);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
  EXPECT_GT(rms(left), 0.3);
}

TEST_F(Clicks, VolumeAndPanChangesRamp) {
  OfflineSystem system;
  DUET_CHANNEL* voice = system.play(system.load(writeTone(dir.path("t.wav"), tone)));
  auto left = around(
      system, [&] { DuetAudio_Channel_SetVolume(voice, 0.0f); }, 240 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
  left = around(
      system, [&] { DuetAudio_Channel_SetVolume(voice, 1.0f); }, 100);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
  left = around(
      system, [&] { DuetAudio_Channel_SetPan(voice, 1.0f); }, 240 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 1.05);
}

TEST_F(Clicks, StealingFadesTheOldVoiceWhileTheNewOneStarts) {
  OfflineSystem system(1);
  DUET_SOUND* sound = system.load(writeTone(dir.path("t.wav"), tone));
  system.play(sound);
  const auto left = around(
      system, [&] { system.play(sound); }, 240 * 2 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 2.05);
  EXPECT_EQ(system.sounding(), 1);
}

TEST_F(Clicks, RestartingFadesTheOldVoiceWhileTheNewOneStarts) {
  OfflineSystem system;
  DUET_SOUND* sound = system.load(writeTone(dir.path("t.wav"), tone));
  DUET_CHANNEL* voice = system.play(sound);
  const auto left = around(
      system,
      [&] {
        DuetAudio_Channel_Stop(voice);
        voice = system.play(sound);
      },
      240 * 3 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 2.05);
}

TEST_F(Clicks, MovingASoundingVoiceCrossfades) {
  OfflineSystem system;
  DUET_CHANNEL* voice = system.play(system.load(writeTone(dir.path("t.wav"), tone)));
  // From a peak to a trough.
  const auto left = around(
      system, [&] { DuetAudio_Channel_SetPosition(voice, 24000 + 180, DUET_TIMEUNIT_PCM); }, 240 * 2 + kPeakFrame);
  EXPECT_LE(maxStep(left), ownStep * 2.05);
}

TEST_F(Clicks, ALoopWrapsWithoutAGapInterpolatingAcrossTheLoopPoint) {
  // Ten periods of 1 kHz at 44.1 kHz, looped and resampled to 48 kHz: the
  // output must be the same sine throughout, across every wrap.
  OfflineSystem system;
  const Tone loop{.hz = 1000, .amplitude = kAmplitude, .rate = 44100, .frames = 441};
  DUET_SOUND* sound = system.load(writeTone(dir.path("loop.wav"), loop));
  DUET_CHANNEL* voice = system.play(sound, false);
  DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL);
  DuetAudio_System_Update(system.get());
  const auto left = channelOf(system.render(4800), 0);
  double worst = 0;
  for (size_t i = 0; i < left.size(); ++i)
    worst = std::max(worst, std::fabs(left[i] - kAmplitude * std::sin(2 * M_PI * 1000.0 * double(i) / 48000)));
  EXPECT_LT(worst, 0.002 * kAmplitude);
  EXPECT_LE(maxStep(left), 2 * kAmplitude * std::sin(M_PI * 1000.0 / 48000) * 1.01);
}

TEST_F(Clicks, ANewVoiceAtFrameZeroStartsAtFullGain) {
  OfflineSystem system;
  system.play(system.load(writeTone(dir.path("t.wav"), tone)));
  const auto left = channelOf(system.render(240), 0);
  const auto source = toneSamples(tone);
  for (size_t i = 0; i < left.size(); ++i) ASSERT_FLOAT_EQ(left[i] + 1.0f, source[i] + 1.0f) << i;
}

}  // namespace
}  // namespace duet::audio::test
