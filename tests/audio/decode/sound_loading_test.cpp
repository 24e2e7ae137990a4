// Decoding at sound creation: the formats we take, the lengths we report,
// and the files we refuse, quietly.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

// Writes small audio files into a scratch folder, creates sounds from them through the engine's C
// interface and checks the result code, reported length and rendered output. The fixture supplies
// the folder, an offline system and two helpers, and the parameterised suites add tables of good
// formats and bad files to it. A typical test writes a file, creates a sound, asks its length,
// then plays and renders it to measure level. Refusal tests stop at the result code, the handle
// and what was printed. The system is declared after the folder, so it is destroyed first.
class SoundLoading : public ::testing::Test {
 protected:
  ScratchFolder dir;
  OfflineSystem system;
  // Hands back the raw result code, so refusals can be compared with the code expected. The mode
  // comes last here, unlike in the C call, so that it can default to a sound decoded whole.
  DUET_RESULT create(const std::string& path, DUET_SOUND** sound, DUET_MODE mode = DUET_SOFTWARE) {
    return DuetAudio_System_CreateSound(system.get(), path.c_str(), mode, nullptr, sound);
  }
  // A failed query is reported but does not stop the test; the length starts at 0 so that the
  // caller never compares an uninitialised value.
  unsigned lengthOf(DUET_SOUND* sound, DUET_TIMEUNIT unit = DUET_TIMEUNIT_PCM) {
    unsigned length = 0;
    EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, unit), DUET_OK);
    return length;
  }
};

// The name serves twice: as the file name, with its extension, and, with dots replaced, as the
// test's name.
struct FormatCase {
  const char* name;
  int format;
  int rate;
  int channels;
  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

// Takes the parameter through WithParamInterface because SoundLoading already derives from Test;
// TestWithParam would bring in a second Test base.
class Formats : public SoundLoading, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, DecodeWholeWithTheirLengthRateAndLevel) {
  const FormatCase c = GetParam();
  // Half a second at whatever rate the case has, so the millisecond check is 500 for all of them:
  // 44100 Hz gives 22050 frames, 22050 Hz gives 11025.
  const Tone tone{.hz = 1000, .amplitude = 0.5, .rate = c.rate, .channels = c.channels, .frames = c.rate / 2};
  const std::string path = writeTone(dir.path(c.name), tone, c.format);
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(create(path, &sound), DUET_OK);
  EXPECT_EQ(lengthOf(sound), unsigned(tone.frames));  // also for MP3: the frames decoded
  EXPECT_EQ(lengthOf(sound, DUET_TIMEUNIT_MS), 500u);
  DUET_CHANNEL* voice = system.play(sound);
  // Starts at 0, which no case uses as a rate, so a query that wrote nothing fails the comparison.
  float frequency = 0;
  DuetAudio_Channel_GetFrequency(voice, &frequency);
  EXPECT_EQ(frequency, float(c.rate));
  const auto out = system.render(12000);
  // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354. Both sides are checked for mono
  // files too: one channel must reach left and right at full level, not split between them.
  EXPECT_NEAR(rms(channelOf(out, 0)), 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(rms(channelOf(out, 1)), 0.5 / std::sqrt(2.0), 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Formats,
    ::testing::Values(FormatCase{"pcm16_mono_44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
                      FormatCase{"pcm16_stereo_48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
                      FormatCase{"float_mono_22k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1},
                      FormatCase{"float_stereo_96k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 2},
                      FormatCase{"mono_44k.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1},
                      FormatCase{"stereo_48k.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so
      // "mono_44k.mp3" becomes "mono_44k_mp3". The names must also stay unique within the suite.
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

TEST_F(SoundLoading, TheStreamFlagKeepsTheFileLength) {
  const std::string path = writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.5, .frames = 4800});
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(create(path, &sound, DUET_SOFTWARE | DUET_CREATESTREAM), DUET_OK);
  EXPECT_EQ(lengthOf(sound), 4800u);
}

// Names are UTF-8 on every system (Windows opens them by their UTF-16
// form); the file is written under a plain name and renamed.
TEST_F(SoundLoading, NamesBeyondAsciiLoadWholeAndStreamed) {
  const std::filesystem::path plain = writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.5, .frames = 4800});
  // The u8 literal makes the path read these bytes as UTF-8 whatever the system's narrow encoding
  // is.
  const std::filesystem::path named = plain.parent_path() / std::filesystem::path(u8"gr\u00fc\u00dfe \u97f3.wav");
  std::filesystem::rename(plain, named);
  const std::u8string utf8 = named.u8string();
  // Copies the UTF-8 bytes unchanged into the char string the C interface takes. On Windows,
  // path.string() would convert to the code page instead and could lose characters.
  const std::string path(utf8.begin(), utf8.end());
  for (DUET_MODE mode : {DUET_SOFTWARE, DUET_SOFTWARE | DUET_CREATESTREAM}) {
    DUET_SOUND* sound = nullptr;
    ASSERT_EQ(create(path, &sound, mode), DUET_OK) << "mode " << mode;
    EXPECT_EQ(lengthOf(sound), 4800u);
  }
}

// libsndfile refuses names of 1024 bytes or more; the engine opens the file
// itself, so a name as long as the system takes loads (written under a
// plain name and moved into a folder 1200 bytes deep).
TEST_F(SoundLoading, NamesOfOver1024BytesLoadWholeAndStreamed) {
  namespace fs = std::filesystem;
  fs::path deep = dir.path("");
  // Five nested names of 240 letters, 'a' to 'e', with their separators add about 1205 bytes. Each
  // name stays under the usual limit of 255 for a single component, so only the whole path is
  // long.
  for (int level = 0; level < 5; ++level) deep /= std::string(240, char('a' + level));
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, which lets the test skip where
  // such depth is not possible.
  fs::create_directories(deep, error);
  if (error) GTEST_SKIP() << "this system makes no folder that deep: " << error.message();
  for (const char* name : {"t.wav", "t.mp3"}) {
    // The third character tells the two names apart: 'w' in "t.wav", 'm' in "t.mp3".
    const int format = name[2] == 'w' ? SF_FORMAT_WAV | SF_FORMAT_PCM_16 : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    const fs::path plain = writeTone(dir.path(name), {.hz = 1000, .amplitude = 0.5, .frames = 4800}, format);
    fs::rename(plain, deep / name);
    const std::u8string utf8 = (deep / name).u8string();
    const std::string path(utf8.begin(), utf8.end());
    // Keeps the test honest: with a shorter path the loads below would succeed without touching
    // the limit.
    ASSERT_GE(path.size(), 1200u);
    for (DUET_MODE mode : {DUET_SOFTWARE, DUET_SOFTWARE | DUET_CREATESTREAM}) {
      DUET_SOUND* sound = nullptr;
      ASSERT_EQ(create(path, &sound, mode), DUET_OK) << name << ", mode " << mode;
      EXPECT_EQ(lengthOf(sound), 4800u) << name << ", mode " << mode;
      DuetAudio_Sound_Release(sound);
    }
  }
}

TEST_F(SoundLoading, ASoundCreatedLoopingStartsItsVoicesLooping) {
  const std::string path = writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.5, .frames = 480});
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(create(path, &sound, DUET_SOFTWARE | DUET_LOOP_NORMAL), DUET_OK);
  DUET_CHANNEL* voice = system.play(sound);
  // Ten times the file's 480 frames, so a voice that played only once would have ended by the time
  // it is asked.
  system.render(4800);
  DUET_BOOL playing = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &playing), DUET_OK);
  EXPECT_TRUE(playing);
}

// Three kinds of bad sample sit in a constant 0.25: a NaN at 100, an infinity at 200 and ten
// alternating extremes from 2000. At 0.77 source frames per output frame the 9600 rendered frames
// cover about 7392, past the end of the 4800, so all of them are met.
TEST_F(SoundLoading, NonFiniteAndHugeSamplesNeverReachTheMix) {
  std::vector<float> samples(4800, 0.25f);
  samples[100] = NAN;
  samples[200] = INFINITY;
  // Finite, but sums of such neighbours in the interpolator would overflow.
  for (size_t i = 2000; i < 2010; ++i) samples[i] = i % 2 ? FLT_MAX : -FLT_MAX;
  const std::string path = dir.path("wild.wav");
  writeSoundFile(path, samples, 48000, 1);
  DUET_CHANNEL* voice = system.play(system.load(path), false);
  DuetAudio_Channel_SetFrequency(voice, 48000 * 0.77f);  // interpolate between the wild samples
  DuetAudio_System_Update(system.get());
  const auto out = system.render(9600);
  // Checked apart from the peak, since comparisons with NaN are false and a maximum could pass
  // over one.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));
  EXPECT_LE(peak(out), 1.0);
  // The first 1000 output frames read about 770 source frames, so they include the NaN and the
  // infinity but end well before 2000. The signal is constant, so its RMS is 0.25 itself; two
  // samples silenced among 770 would lower it by less than 0.001.
  EXPECT_NEAR(rms(channelOf(out, 0), 0, 1000), 0.25, 0.01);  // the sane part plays as it is
}

// ---- Refusals --------------------------------------------------------------

struct BadFileCase {
  const char* name;
  DUET_RESULT expected;
  // Builds the file when the test runs, because the table is made before any fixture, and so any
  // folder, exists. Returns the path to load.
  std::function<std::string(const ScratchFolder&)> make;
  friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

// The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed and
// the file closed before the path is returned.
std::string writeBytes(const ScratchFolder& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.path(name), std::ios::binary) << bytes;
  return dir.path(name);
}

// Encodes a proper file first and keeps its first `keep` bytes; a `keep` beyond the end would
// leave it whole. Keeping 30 bytes of a PCM WAV stops inside the format chunk, which runs from
// byte 12 to 36.
std::string cutShort(const ScratchFolder& dir, const std::string& name, int format, size_t keep) {
  const std::string whole = writeTone(dir.path("whole_" + name), {.hz = 1000, .amplitude = 0.5}, format);
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return writeBytes(dir, name, bytes.substr(0, keep));
}

class BadFiles : public SoundLoading, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, AreRefusedWithTheirCodeAndNothingPrinted) {
  const BadFileCase& c = GetParam();
  const std::string path = c.make(dir);
  // A non-null marker, never dereferenced: the null check below then proves that a refused
  // creation clears the caller's pointer rather than leaving it alone.
  DUET_SOUND* sound = reinterpret_cast<DUET_SOUND*>(uintptr_t(1));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const DUET_RESULT result = create(path, &sound);
  // Both captures end before the first expectation, or a failure's own message would be swallowed
  // with the output under test.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFileCase{"Missing", DUET_ERR_FILE_NOTFOUND, [](const ScratchFolder& d) { return d.path("missing.wav"); }},
        BadFileCase{"Folder", DUET_ERR_FILE_NOTFOUND,
                    [](const ScratchFolder& d) {
                      // A folder that exists under an audio file's name must give the same code as
                      // a missing file, not a format error.
                      std::filesystem::create_directory(d.path("folder.wav"));
                      return d.path("folder.wav");
                    }},
        BadFileCase{"Empty", DUET_ERR_FORMAT, [](const ScratchFolder& d) { return writeBytes(d, "empty.wav", ""); }},
        BadFileCase{"Text", DUET_ERR_FORMAT,
                    [](const ScratchFolder& d) { return writeBytes(d, "text.wav", "this is not audio at all\n"); }},
        BadFileCase{"TextNamedMp3", DUET_ERR_FORMAT,
                    [](const ScratchFolder& d) { return writeBytes(d, "text.mp3", "this is not audio at all\n"); }},
        BadFileCase{"Noise", DUET_ERR_FORMAT,
                    [](const ScratchFolder& d) {
                      std::string junk(200000, '\0');
                      // Repeatable junk: the char keeps bits 13 to 20 of the product, the same for
                      // a 32-bit or 64-bit size_t. For i = 1 that is 187.
                      for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 13);
                      return writeBytes(d, "noise.mp3", junk);
                    }},
        BadFileCase{
            "WavCutInItsHeader", DUET_ERR_FORMAT,
            [](const ScratchFolder& d) { return cutShort(d, "cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 30); }},
        BadFileCase{"Mp3CutInItsHeader", DUET_ERR_FORMAT,
                    [](const ScratchFolder& d) {
                      return cutShort(d, "cut.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 200);
                    }},
        // Eight are mixed down (downmix_test); more are not.
        BadFileCase{"NineChannels", DUET_ERR_FORMAT,
                    [](const ScratchFolder& d) {
                      // 480 frames of nine interleaved channels, 4320 samples in all, written as a
                      // complete file so that the channel count is what gets it refused.
                      writeSoundFile(d.path("nine.wav"), std::vector<float>(9 * 480, 0.1f), 48000, 9);
                      return d.path("nine.wav");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundLoading, AFileCutInsideItsAudioPlaysWhatItHoldsQuietly) {
  const std::string path = cutShort(dir, "cut.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 3000);
  DUET_SOUND* sound = nullptr;
  ::testing::internal::CaptureStderr();
  const DUET_RESULT result = create(path, &sound);
  // Comes before the ASSERT, which returns from the test on failure and would leave the capture
  // open.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(result, DUET_OK);
  const unsigned frames = lengthOf(sound);
  EXPECT_GT(frames, 0u);
  // Only bounds are checked, as the number of frames in 3000 bytes depends on the encoder.
  EXPECT_LT(frames, 48000u);
}

// Each call spoils one argument and keeps the rest valid, so the refusal can only come from that
// one. The plain creation further down shows that the path itself loads, and gives the length
// queries a live sound.
TEST_F(SoundLoading, BadArgumentsAreRefused) {
  const std::string path = writeTone(dir.path("t.wav"), {.frames = 480});
  DUET_SOUND* sound = nullptr;
  int exinfo = 0;
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), nullptr, DUET_SOFTWARE, nullptr, &sound),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), path.c_str(), DUET_SOFTWARE, nullptr, nullptr),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), path.c_str(), DUET_SOFTWARE, &exinfo, &sound),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), path.c_str(), 0x10000u, nullptr, &sound),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), path.c_str(), DUET_LOOP_OFF | DUET_LOOP_NORMAL, nullptr, &sound),
            DUET_ERR_INVALID_PARAM);
  ASSERT_EQ(create(path, &sound), DUET_OK);
  unsigned length = 0;
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, nullptr, DUET_TIMEUNIT_PCM), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, 9u), DUET_ERR_INVALID_PARAM);
}

TEST_F(SoundLoading, ASoundOfOneSystemDoesNotPlayOnAnother) {
  OfflineSystem other;
  DUET_SOUND* sound = system.load(writeTone(dir.path("t.wav"), {.frames = 480}));
  DUET_CHANNEL* voice = nullptr;
  // The sound is alive in the system that made it, so what is refused is the mismatch of systems,
  // not a dead handle.
  EXPECT_EQ(DuetAudio_System_PlaySound(other.get(), DUET_CHANNEL_FREE, sound, 0, &voice), DUET_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace duet::audio::test
