// Files of one to eight channels play as stereo: a tone in any one channel
// lands on the side, and at the level, its place in the layout gives (the
// front pair as they are, the centre at -3 dB on both sides, a surround
// channel at -3 dB on its own side, the back centre at -6 dB on both, the
// LFE channel dropped), decoded whole and streamed alike. (Nine channels
// are refused: sound_loading_test, stream_playback_test.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

constexpr double kG = 0.70710678;  // -3 dB
constexpr double kToneAmplitude = 0.5;
constexpr int kFrames = 12000;

struct Side {
  double left, right;
};

struct LayoutCase {
  const char* name;
  int format;
  std::vector<Side> channels;  // each channel's gain to the left and the right
  double tolerance;            // of the measured RMS
  friend void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }
};

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
// Opus for 5.1: libvorbisenc's set-up for six channels leaks (seen under
// AddressSanitizer). Opus in Ogg keeps Vorbis's order.
constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
const Side L{1, 0}, R{0, 1}, C{kG, kG}, Lfe{0, 0}, Ls{kG, 0}, Rs{0, kG}, Cs{0.5, 0.5};

const LayoutCase kLayouts[] = {
    {"Mono", kWav, {{1, 1}}, 0.005},
    {"Stereo", kWav, {L, R}, 0.005},
    {"ThreeLRC", kWav, {L, R, C}, 0.005},
    {"Quad", kWav, {L, R, Ls, Rs}, 0.005},
    {"FivePointZero", kWav, {L, R, C, Ls, Rs}, 0.005},
    {"FivePointOne", kWav, {L, R, C, Lfe, Ls, Rs}, 0.005},
    {"SixPointOne", kWav, {L, R, C, Lfe, Cs, Ls, Rs}, 0.005},
    {"SevenPointOne", kWav, {L, R, C, Lfe, Ls, Rs, Ls, Rs}, 0.005},
    // Vorbis's order: the centre second, the LFE channel last.
    {"OggThreeLCR", kOgg, {L, C, R}, 0.02},
    {"OpusFivePointOne", kOpus, {L, C, R, Ls, Rs, Lfe}, 0.02},
    {"OggSevenPointOne", kOgg, {L, C, R, Ls, Rs, Ls, Rs, Lfe}, 0.02},
};

struct Heard {
  double left, right;
};

class Downmix : public ::testing::TestWithParam<LayoutCase> {
 protected:
  ScratchFolder dir;

  // A tone in channel `lit` of a file of `count` channels, the others
  // silent.
  std::string writeLit(int count, int lit, int format) {
    const std::vector<float> tone = toneSamples({.hz = 1000, .amplitude = kToneAmplitude, .frames = kFrames});
    std::vector<float> samples(size_t(kFrames) * size_t(count), 0.0f);
    for (int f = 0; f < kFrames; ++f) samples[size_t(f) * size_t(count) + size_t(lit)] = tone[size_t(f)];
    const std::string path =
        dir.path("ch" + std::to_string(count) + "_" + std::to_string(lit) + (format == kWav ? ".wav" : ".ogg"));
    writeSoundFile(path, samples, 48000, count, format);
    return path;
  }

  // Whether this build's libsndfile writes (and so reads) the format: the
  // Windows and browser builds have no Ogg.
  bool libsndfileHas(int format, int channels) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(dir.path("probe").c_str(), SFM_WRITE, &info);
    if (file) sf_close(file);
    return file != nullptr;
  }

  Heard play(const std::string& path, DUET_MODE mode) {
    OfflineSystem system;
    DUET_SOUND* sound = system.load(path, mode);
    if (!sound) return {-1, -1};
    system.play(sound);
    std::vector<float> out;
    for (int block = 0; block < 10; ++block) {
      EXPECT_EQ(DuetAudio_WaitForStreams(system.get()), DUET_OK);
      out = join(out, system.render(1000));
    }
    // Clear of the tone's start and end.
    return {rms(channelOf(out, 0), 1000, 9000), rms(channelOf(out, 1), 1000, 9000)};
  }
};

TEST_P(Downmix, EachChannelLandsWhereItsPlaceSaysWholeAndStreamed) {
  const LayoutCase& c = GetParam();
  const int count = int(c.channels.size());
  if (!libsndfileHas(c.format, count)) GTEST_SKIP() << "this build's libsndfile has no " << c.name << " files";
  const double full = kToneAmplitude / std::sqrt(2.0);
  for (int lit = 0; lit < count; ++lit) {
    const std::string path = writeLit(count, lit, c.format);
    for (DUET_MODE mode : {DUET_SOFTWARE, DUET_SOFTWARE | DUET_CREATESTREAM}) {
      const Heard heard = play(path, mode);
      const std::string where = "channel " + std::to_string(lit) + " of " + std::to_string(count) +
                                (mode & DUET_CREATESTREAM ? ", streamed" : ", whole");
      EXPECT_NEAR(heard.left, c.channels[size_t(lit)].left * full, c.tolerance) << where;
      EXPECT_NEAR(heard.right, c.channels[size_t(lit)].right * full, c.tolerance) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Downmix, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Every channel at once: no normalisation, so the sides are the sums of
// their channels' gains (5.1: 1 + 2 × 0.707 of a channel's level each);
// nothing is scaled down.
TEST_F(Downmix, ChannelsTogetherAddUp) {
  const std::vector<float> tone = toneSamples({.hz = 1000, .amplitude = 0.2, .frames = kFrames});
  std::vector<float> samples(size_t(kFrames) * 6);
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < 6; ++c) samples[size_t(f) * 6 + size_t(c)] = tone[size_t(f)];
  writeSoundFile(dir.path("all.wav"), samples, 48000, 6);
  const Heard heard = play(dir.path("all.wav"), DUET_SOFTWARE);
  const double expected = (1 + 2 * kG) * 0.2 / std::sqrt(2.0);
  EXPECT_NEAR(heard.left, expected, 0.005);
  EXPECT_NEAR(heard.right, expected, 0.005);
}

}  // namespace
}  // namespace duet::audio::test
