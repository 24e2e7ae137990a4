// The calls on a system's whole mix: the spectrum of what it played, the
// master volume over its voices, and a stop of every voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "audio_engine_mix.h"
#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

// Enough output for the longest transform (16384 frames) to hold the
// tone alone.
constexpr int kSettleFrames = 20000;

class WholeMix : public ::testing::Test {
 protected:
  ScratchFolder dir;
  OfflineSystem system;
  int tones = 0;

  // The spectrum is kept from the first call on.
  WholeMix() { spectrum(1); }

  DUET_CHANNEL* playTone(double hz, double amplitude, bool looping = true) {
    const Tone tone{.hz = hz, .amplitude = amplitude, .frames = kOutputRate};
    DUET_SOUND* sound = system.load(writeTone(dir.path("tone" + std::to_string(++tones) + ".wav"), tone));
    DUET_CHANNEL* voice = system.play(sound, false);
    if (looping) DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL);
    DuetAudio_System_Update(system.get());
    return voice;
  }
  std::vector<float> spectrum(int bands) {
    std::vector<float> out(size_t(bands), -1.0f);
    EXPECT_EQ(DuetAudio_GetSpectrum(system.get(), out.data(), bands), DUET_OK);
    return out;
  }
};

double bandCentreHz(int band, int bands) { return (band + 0.5) * (kOutputRate / 2.0) / bands; }

int loudestBand(const std::vector<float>& bands) {
  return int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

struct SineCase {
  int bands;
  int band;
  double amplitude;
};

void PrintTo(const SineCase& c, std::ostream* out) {
  *out << c.bands << " bands, band " << c.band << ", amplitude " << c.amplitude;
}

class SpectrumOfASine : public WholeMix, public ::testing::WithParamInterface<SineCase> {};

// A sine at a band's centre reads its amplitude in that band, which is the
// loudest, at every band count and level.
TEST_P(SpectrumOfASine, ReadsItsAmplitudeInItsBand) {
  const SineCase c = GetParam();
  playTone(bandCentreHz(c.band, c.bands), c.amplitude);
  system.render(kSettleFrames);
  const std::vector<float> bands = spectrum(c.bands);
  EXPECT_NEAR(bands[size_t(c.band)], c.amplitude, 0.05 * c.amplitude);
  // With one bin to a band the sine lies between two bins, and the band
  // above reads it as well.
  EXPECT_NEAR(bands[size_t(loudestBand(bands))], bands[size_t(c.band)], 0.001 * c.amplitude);
}

INSTANTIATE_TEST_SUITE_P(BandsAndLevels, SpectrumOfASine,
                         ::testing::Values(SineCase{1, 0, 1.0}, SineCase{2, 1, 0.8}, SineCase{8, 2, 0.5},
                                           SineCase{512, 26, 1.0}, SineCase{512, 26, 0.1}, SineCase{512, 300, 0.25},
                                           SineCase{8192, 1000, 0.5}, SineCase{8192, 8000, 1.0}, SineCase{100, 7, 0.6}),
                         [](const auto& info) {
                           return std::to_string(info.param.bands) + "Bands_Band" + std::to_string(info.param.band) +
                                  "_Level" + std::to_string(int(info.param.amplitude * 100));
                         });

// Off the centre too: the window's flat top reads a sine anywhere in a bin
// at its level.
TEST_F(WholeMix, ASineBetweenBinsReadsItsAmplitude) {
  playTone(1000.0 + 2.9, 0.7);  // 4096-frame bins are 11.72 Hz wide
  system.render(kSettleFrames);
  const std::vector<float> bands = spectrum(512);
  EXPECT_NEAR(*std::max_element(bands.begin(), bands.end()), 0.7, 0.01);
}

TEST_F(WholeMix, TwoTonesGiveTwoPeaksWithQuietBetween) {
  playTone(bandCentreHz(20, 256), 0.5);
  playTone(bandCentreHz(100, 256), 0.25);
  system.render(kSettleFrames);
  const std::vector<float> bands = spectrum(256);
  EXPECT_NEAR(bands[20], 0.5, 0.025);
  EXPECT_NEAR(bands[100], 0.25, 0.0125);
  EXPECT_LT(bands[60], 0.001);
  for (int k = 25; k < 95; ++k) EXPECT_LT(bands[size_t(k)], 0.01) << "band " << k;
}

TEST_F(WholeMix, SilenceAndNothingRenderedYetGiveZeros) {
  for (float band : spectrum(64)) EXPECT_EQ(band, 0.0f);
  system.render(kSettleFrames);
  for (float band : spectrum(8192)) EXPECT_EQ(band, 0.0f);
}

// The spectrum is of what went out: a voice stopped long ago is gone from it.
TEST_F(WholeMix, FollowsWhatPlaysNow) {
  DUET_CHANNEL* voice = playTone(bandCentreHz(40, 128), 0.5);
  system.render(kSettleFrames);
  EXPECT_NEAR(spectrum(128)[40], 0.5, 0.025);
  DuetAudio_Channel_Stop(voice);
  system.render(kSettleFrames);
  const std::vector<float> after = spectrum(128);
  EXPECT_LT(*std::max_element(after.begin(), after.end()), 1e-6);
}

// Until a spectrum is first asked for, the output is not kept.
TEST(WholeMixUnasked, TheFirstCallReadsSilenceAndTheNextWhatPlayedSince) {
  ScratchFolder dir;
  OfflineSystem system;
  system.play(system.load(writeTone(dir.path("tone.wav"), {.hz = bandCentreHz(10, 64), .amplitude = 0.5})));
  system.render(kSettleFrames);
  std::vector<float> bands(64);
  ASSERT_EQ(DuetAudio_GetSpectrum(system.get(), bands.data(), 64), DUET_OK);
  EXPECT_EQ(*std::max_element(bands.begin(), bands.end()), 0.0f);
  system.render(kSettleFrames);
  ASSERT_EQ(DuetAudio_GetSpectrum(system.get(), bands.data(), 64), DUET_OK);
  EXPECT_NEAR(bands[10], 0.5, 0.025);
}

TEST_F(WholeMix, RefusesBandCountsOutOfRangeAndANullPlace) {
  std::vector<float> out(DUET_SPECTRUM_MAX_BANDS + 1);
  for (int bands : {0, -1, DUET_SPECTRUM_MAX_BANDS + 1, 100000})
    EXPECT_EQ(DuetAudio_GetSpectrum(system.get(), out.data(), bands), DUET_ERR_INVALID_PARAM) << bands;
  EXPECT_EQ(DuetAudio_GetSpectrum(system.get(), nullptr, 16), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_GetSpectrum(nullptr, out.data(), 16), DUET_ERR_INVALID_HANDLE);
}

// ---- Master volume ---------------------------------------------------------

TEST_F(WholeMix, MasterVolumeScalesEveryVoiceAndGlidesWithoutAClick) {
  playTone(440, 0.4);
  playTone(660, 0.4);
  const std::vector<float> before = channelOf(system.render(9600), 0);
  ASSERT_EQ(DuetAudio_SetMasterVolume(system.get(), 0.25f), DUET_OK);
  const std::vector<float> gliding = channelOf(system.render(4800), 0);
  const std::vector<float> after = channelOf(system.render(9600), 0);
  EXPECT_NEAR(rms(after), 0.25 * rms(before), 0.01 * rms(before));
  // No step larger than the tones' own largest: the gain moved over 5 ms.
  EXPECT_LE(maxStep(join(before, join(gliding, after))), maxStep(before) * 1.01);
}

TEST_F(WholeMix, MasterVolumeIsTakenFromZeroToOneWithNaNAsSilence) {
  struct Case {
    float asked, taken;
  };
  for (const Case c :
       {Case{0.5f, 0.5f}, Case{3.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
        Case{std::numeric_limits<float>::infinity(), 1.0f}}) {
    ASSERT_EQ(DuetAudio_SetMasterVolume(system.get(), c.asked), DUET_OK);
    float taken = -1;
    ASSERT_EQ(DuetAudio_GetMasterVolume(system.get(), &taken), DUET_OK);
    EXPECT_EQ(taken, c.taken) << c.asked;
  }
  playTone(440, 0.5);
  ASSERT_EQ(DuetAudio_SetMasterVolume(system.get(), std::numeric_limits<float>::quiet_NaN()), DUET_OK);
  system.render(480);
  EXPECT_TRUE(allZero(system.render(4800)));
}

// At its start value the master volume changes nothing, to the bit.
TEST_F(WholeMix, MasterVolumeAtOneLeavesTheMixExactlyAsItWas) {
  OfflineSystem plain;
  const Tone tone{.hz = 523.25, .amplitude = 0.6};
  const std::string path = writeTone(dir.path("plain.wav"), tone);
  DUET_CHANNEL* voice = plain.play(plain.load(path));
  (void)voice;
  system.play(system.load(path));
  DuetAudio_SetMasterVolume(system.get(), 0.5f);
  system.render(4800);
  DuetAudio_SetMasterVolume(system.get(), 1.0f);
  system.render(4800);  // back at 1 after the glide
  plain.render(9600);
  EXPECT_EQ(system.render(4800), plain.render(4800));
}

// ---- Stopping every voice ---------------------------------------------------

TEST_F(WholeMix, StopAllFadesEveryVoiceOutAndRetiresTheirHandles) {
  DUET_CHANNEL* a = playTone(440, 0.4);
  DUET_CHANNEL* b = playTone(700, 0.4, false);
  const std::vector<float> playing = channelOf(system.render(4800), 0);
  ASSERT_EQ(DuetAudio_StopAllChannels(system.get()), DUET_OK);
  const std::vector<float> fade = channelOf(system.render(240), 0);  // the 5 ms fade
  const std::vector<float> after = system.render(4800);
  EXPECT_GT(peak(fade), 0.0);
  EXPECT_LE(maxStep(join(playing, fade)), maxStep(playing) * 1.01);
  EXPECT_TRUE(allZero(after));
  DUET_BOOL isPlaying = true;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(a, &isPlaying), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(b, &isPlaying), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(system.sounding(), 0);
}

TEST_F(WholeMix, StopAllSilencesVoicesStartedButNotYetUpdated) {
  const Tone tone{.hz = 440, .amplitude = 0.5};
  DUET_SOUND* sound = system.load(writeTone(dir.path("pending.wav"), tone));
  system.play(sound, false);
  ASSERT_EQ(DuetAudio_StopAllChannels(system.get()), DUET_OK);
  DuetAudio_System_Update(system.get());
  EXPECT_TRUE(allZero(system.render(4800)));
}

}  // namespace
}  // namespace duet::audio::test
