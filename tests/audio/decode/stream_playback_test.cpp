// Streamed sounds: a voice of a stream sounds frame for frame as a voice of
// the same file decoded whole, through loops, seeks, pauses and changes of
// speed and volume; the rest of what a stream promises (its length, one
// voice at a time, forward play only). Every render step waits for the
// decoder threads first, so what is heard is decided, not raced.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

constexpr DUET_MODE kStream = DUET_SOFTWARE | DUET_CREATESTREAM;
constexpr int kBlock = 1024;

// Renders `blocks` blocks, letting every stream's decoder fill its ring
// before each one.
std::vector<float> renderWaiting(OfflineSystem& system, int blocks) {
  std::vector<float> out;
  for (int i = 0; i < blocks; ++i) {
    EXPECT_EQ(DuetAudio_WaitForStreams(system.get()), DUET_OK);
    out = join(out, system.render(kBlock));
  }
  return out;
}

// One voice's life, as calls and render steps; run on a whole sound and a
// streamed one of the same file, it must sound the same.
using Script = std::function<std::vector<float>(OfflineSystem&, DUET_SOUND*)>;

size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b, double tolerance) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (std::fabs(double(a[i]) - b[i]) > tolerance) return i;
  return a.size() == b.size() ? SIZE_MAX : n;
}

struct FileCase {
  const char* name;
  int format;
  int rate;
  int channels;
  int frames;
  friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
};

// Noise, not a tone: every frame differs from its neighbours, so a frame
// out of place, missing or doubled cannot hide.
std::string writeNoise(const ScratchFolder& dir, const FileCase& c) {
  std::vector<float> samples(size_t(c.frames) * size_t(c.channels));
  uint32_t state = 2024;
  for (float& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = 0.4f * float(int32_t(state)) / 2147483648.0f;
  }
  const std::string path = dir.path(c.name);
  writeSoundFile(path, samples, c.rate, c.channels, c.format);
  return path;
}

const FileCase kFiles[] = {
    // Shorter than the ring: it holds several laps at once.
    {"short_float_stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 7001},
    // Longer than the ring: the decoder seeks back to 0 while the voice plays on.
    {"long_pcm16_mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 60000},
    {"long_stereo.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 50000},
};

struct ScriptCase {
  const char* name;
  Script script;
  bool seeksIntoTheMiddle = false;  // moves the voice to a place well into the file
  friend void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }
};

DUET_CHANNEL* playAt(OfflineSystem& system, DUET_SOUND* sound, float speed, bool looping) {
  DUET_CHANNEL* voice = system.play(sound, false);
  float frequency = 0;
  EXPECT_EQ(DuetAudio_Channel_GetFrequency(voice, &frequency), DUET_OK);
  EXPECT_EQ(DuetAudio_Channel_SetFrequency(voice, frequency * speed), DUET_OK);
  EXPECT_EQ(DuetAudio_Channel_SetMode(voice, looping ? DUET_LOOP_NORMAL : DUET_LOOP_OFF), DUET_OK);
  EXPECT_EQ(DuetAudio_System_Update(system.get()), DUET_OK);
  return voice;
}

// Loops for about three seconds, through a few loop points.
Script loopAt(float speed) {
  return [speed](OfflineSystem& s, DUET_SOUND* sound) {
    playAt(s, sound, speed, true);
    return renderWaiting(s, 150);
  };
}

const ScriptCase kScripts[] = {
    {"LoopsAtNativeSpeed", loopAt(1.0f)},
    // Between frames: the interpolator's neighbours across the loop point
    // come from both ends of the file (and, below speed 1, the first lap's
    // first frames lean on the file's last frame).
    {"LoopsFasterWithInterpolation", loopAt(1.37f)},
    {"LoopsSlowerWithInterpolation", loopAt(0.61f)},
    {"PlaysToItsEndAndStops",
     [](OfflineSystem& s, DUET_SOUND* sound) {
       DUET_CHANNEL* voice = playAt(s, sound, 1.13f, false);
       auto out = renderWaiting(s, 70);
       DUET_BOOL playing = 0;
       EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &playing), DUET_ERR_INVALID_HANDLE);
       return out;
     }},
    {"SeeksThenLoopsAndSeeksAgain",
     [](OfflineSystem& s, DUET_SOUND* sound) {
       DUET_CHANNEL* voice = playAt(s, sound, 0.9f, true);
       auto out = renderWaiting(s, 3);
       unsigned length = 0;
       EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &length, DUET_TIMEUNIT_PCM), DUET_OK);
       EXPECT_EQ(DuetAudio_Channel_SetPosition(voice, length - 1500, DUET_TIMEUNIT_PCM), DUET_OK);
       out = join(out, renderWaiting(s, 40));
       EXPECT_EQ(DuetAudio_Channel_SetPosition(voice, 100, DUET_TIMEUNIT_MS), DUET_OK);
       return join(out, renderWaiting(s, 20));
     },
     true},
    {"PausesAndChangesVolumeAndSpeed",
     [](OfflineSystem& s, DUET_SOUND* sound) {
       DUET_CHANNEL* voice = playAt(s, sound, 1.0f, true);
       auto out = renderWaiting(s, 5);
       EXPECT_EQ(DuetAudio_Channel_SetPaused(voice, true), DUET_OK);
       out = join(out, renderWaiting(s, 5));
       EXPECT_EQ(DuetAudio_Channel_SetPaused(voice, false), DUET_OK);
       EXPECT_EQ(DuetAudio_Channel_SetVolume(voice, 0.0f), DUET_OK);  // silent, keeping time
       out = join(out, renderWaiting(s, 30));
       EXPECT_EQ(DuetAudio_Channel_SetVolume(voice, 0.7f), DUET_OK);
       EXPECT_EQ(DuetAudio_Channel_SetFrequency(voice, 70000.0f), DUET_OK);
       return join(out, renderWaiting(s, 60));
     }},
};

class StreamMatchesWhole : public ::testing::TestWithParam<std::tuple<FileCase, ScriptCase>> {};

TEST_P(StreamMatchesWhole, FrameForFrame) {
  const auto& [file, script] = GetParam();
  ScratchFolder dir;
  const std::string path = writeNoise(dir, file);
  OfflineSystem wholeSystem, streamSystem;
  const auto whole = script.script(wholeSystem, wholeSystem.load(path));
  const auto streamed = script.script(streamSystem, streamSystem.load(path, kStream));
  ASSERT_FALSE(allZero(whole));
  // Exact for MP3 too: the same decoder gives the same frames, from the
  // start, across every loop point and after a move to the file's end
  // and back. One thing is the decoder's own: where a seek lands well
  // into an MP3, libmpg123 on x86-64 gives its continuous decode's floats
  // again, but on 64-bit ARM others, up to 1.2e-7 away (the same seek on
  // a fresh handle, no stream involved), so there the stream is held to
  // that, not to the bit.
#if defined(__x86_64__) || defined(_M_X64)
  const bool decoderExactAfterSeek = true;
#else
  const bool decoderExactAfterSeek = false;
#endif
  const bool mp3 = (file.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  const double tolerance = mp3 && script.seeksIntoTheMiddle && !decoderExactAfterSeek ? 2.5e-7 : 0.0;
  EXPECT_EQ(firstDifference(whole, streamed, tolerance), SIZE_MAX) << "of " << whole.size();
}

INSTANTIATE_TEST_SUITE_P(Files, StreamMatchesWhole,
                         ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kScripts)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).name;
                           name = name.substr(0, name.find('.')) + "_" + std::get<1>(info.param).name;
                           return name;
                         });

class StreamBehaviour : public ::testing::Test {
 protected:
  ScratchFolder dir;
  OfflineSystem system;
  std::string path = writeNoise(dir, {"s.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 48000});
};

TEST_F(StreamBehaviour, ReportsTheFileLengthInFramesAndMs) {
  DUET_SOUND* sound = system.load(path, kStream);
  unsigned frames = 0, ms = 0;
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &frames, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(DuetAudio_Sound_GetLength(sound, &ms, DUET_TIMEUNIT_MS), DUET_OK);
  EXPECT_EQ(frames, 48000u);
  EXPECT_EQ(ms, 1000u);
}

TEST_F(StreamBehaviour, RefusesWhatCannotBeDecodedAsAWholeSoundWould) {
  DUET_SOUND* sound = nullptr;
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), dir.path("missing.wav").c_str(), kStream, nullptr, &sound),
            DUET_ERR_FILE_NOTFOUND);
  const std::string text = dir.path("text.wav");
  FILE* file = fopen(text.c_str(), "w");
  fputs("not a sound at all, just words", file);
  fclose(file);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), text.c_str(), kStream, nullptr, &sound), DUET_ERR_FORMAT);
  const std::string nine = dir.path("nine.wav");
  writeSoundFile(nine, std::vector<float>(9 * 480, 0.1f), 48000, 9);
  EXPECT_EQ(DuetAudio_System_CreateSound(system.get(), nine.c_str(), kStream, nullptr, &sound), DUET_ERR_FORMAT);
  EXPECT_EQ(sound, nullptr);
}

TEST_F(StreamBehaviour, PlayingAgainStopsTheEarlierVoiceWithAFade) {
  DUET_SOUND* sound = system.load(path, kStream);
  DUET_CHANNEL* first = system.play(sound);
  renderWaiting(system, 2);
  DUET_CHANNEL* second = system.play(sound);
  DUET_BOOL playing = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(first, &playing), DUET_ERR_INVALID_HANDLE);
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(second, &playing), DUET_OK);
  EXPECT_EQ(playing, 1);
  DuetAudio_WaitForStreams(system.get());
  system.render(64);
  EXPECT_EQ(system.sounding(), 2);  // the new voice, and the old one's fade
  renderWaiting(system, 1);
  EXPECT_EQ(system.sounding(), 1);
  unsigned position = 0;
  EXPECT_EQ(DuetAudio_Channel_GetPosition(second, &position, DUET_TIMEUNIT_PCM), DUET_OK);
  EXPECT_EQ(position, 64u + kBlock);  // the new voice started from the beginning
}

TEST_F(StreamBehaviour, ANegativeFrequencyHoldsItStillAndSilent) {
  DUET_SOUND* sound = system.load(path, kStream);
  DUET_CHANNEL* voice = system.play(sound);
  renderWaiting(system, 2);
  ASSERT_EQ(DuetAudio_Channel_SetFrequency(voice, -48000.0f), DUET_OK);
  renderWaiting(system, 1);  // the fade down
  unsigned before = 0, after = 0;
  DuetAudio_Channel_GetPosition(voice, &before, DUET_TIMEUNIT_PCM);
  EXPECT_TRUE(allZero(renderWaiting(system, 3)));
  DuetAudio_Channel_GetPosition(voice, &after, DUET_TIMEUNIT_PCM);
  EXPECT_EQ(after, before);
  DUET_BOOL playing = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &playing), DUET_OK);
  float frequency = 0;
  DuetAudio_Channel_GetFrequency(voice, &frequency);
  EXPECT_EQ(frequency, -48000.0f);
}

TEST_F(StreamBehaviour, ReleasingOrClosingWhileItStreamsIsSafe) {
  // Two streams sounding, one released mid-play, the other left for the
  // close to take down with its decoder.
  DUET_SOUND* released = system.load(path, kStream);
  DUET_SOUND* kept = system.load(path, kStream | DUET_LOOP_NORMAL);
  DUET_CHANNEL* voice = system.play(released);
  system.play(kept);
  renderWaiting(system, 3);
  ASSERT_EQ(DuetAudio_Sound_Release(released), DUET_OK);
  DUET_BOOL playing = 0;
  EXPECT_EQ(DuetAudio_Channel_IsPlaying(voice, &playing), DUET_ERR_INVALID_HANDLE);
  const auto out = renderWaiting(system, 3);
  EXPECT_FALSE(allZero(out));
  EXPECT_EQ(system.sounding(), 1);
  EXPECT_EQ(DuetAudio_Sound_Release(released), DUET_ERR_INVALID_HANDLE);
  system.close();
}

// The sanitizer builds run these to show that the decoder threads, the
// render thread and the caller's thread share nothing unsynchronised, and
// that nothing is freed while another thread may read it.
TEST_F(StreamBehaviour, EveryStreamCallIsSafeWhileAnotherThreadRenders) {
  std::atomic<bool> running{true};
  std::atomic<long> blocks{0};
  std::thread renderer([&] {
    std::vector<float> out(2 * 256);
    while (running.load()) {
      DuetAudio_Render(system.get(), out.data(), 256);
      ++blocks;
    }
  });
  auto waitForBlocks = [&](long count) {
    const long seen = blocks.load();
    while (blocks.load() < seen + count) std::this_thread::yield();
  };
  DUET_SOUND* sound = system.load(path, kStream | DUET_LOOP_NORMAL);
  for (int i = 0; i < 200; ++i) {
    DUET_CHANNEL* voice = system.play(sound);
    DuetAudio_Channel_SetFrequency(voice, 20000.0f + float(i % 7) * 15000.0f);
    DuetAudio_Channel_SetPosition(voice, unsigned(i * 997 % 48000), DUET_TIMEUNIT_PCM);
    DuetAudio_Channel_SetPaused(voice, i % 5 == 0);
    waitForBlocks(1);
    if (i % 40 == 39) {
      // Released while it streams, and made again.
      ASSERT_EQ(DuetAudio_Sound_Release(sound), DUET_OK);
      sound = system.load(path, kStream | DUET_LOOP_NORMAL);
    }
  }
  system.play(sound);
  waitForBlocks(3);
  running = false;
  renderer.join();
  system.close();  // with the stream sounding and its decoder at work
}

TEST(StreamOnADevice, ClosingWhileItStreamsIsSafe) {
  ScratchFolder dir;
  const std::string path = writeTone(dir.path("t.wav"), {.hz = 440, .amplitude = 0.5, .channels = 2});
  DUET_SYSTEM* system = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Init(system, 32, DUET_INIT_NORMAL, nullptr), DUET_OK);
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(DuetAudio_System_CreateSound(system, path.c_str(), kStream | DUET_LOOP_NORMAL, nullptr, &sound), DUET_OK);
  DUET_CHANNEL* voice = nullptr;
  ASSERT_EQ(DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &voice), DUET_OK);
  DuetAudio_System_Update(system);
  unsigned position = 0;
  // Until the device has played some of it; asked every millisecond, so that
  // on a machine of two busy cores the device's thread is not kept waiting
  // for the processor by this loop.
  while (position == 0) {
    ASSERT_EQ(DuetAudio_Channel_GetPosition(voice, &position, DUET_TIMEUNIT_PCM), DUET_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_OK);
  EXPECT_EQ(DuetAudio_Sound_Release(sound), DUET_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace duet::audio::test
