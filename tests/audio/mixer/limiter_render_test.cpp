// The peak limiter as the device hears it, through the render call, with
// the mix reaching it through every kernel table this processor runs: the
// unlimited mix exactly (only delayed) below the threshold, never past the
// ceiling above it, a clean tone on a steady overload, unity again soon
// after, and the call that switches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "api/internal_calls.h"
#include "audio_test_support.h"

namespace duet::audio {
// A kernel table in test logs by its name ("avx2-fma").
static void PrintTo(InstructionSet set, std::ostream* out) { *out << kernelsFor(set).name; }
}  // namespace duet::audio

namespace duet::audio::test {
namespace {

constexpr float kCeiling = 0.891250938f;  // -1 dBFS, as audio_engine_render.h says
constexpr int kLookAhead = 64;            // frames at 48 kHz, the same

double peakOf(const std::vector<float>& stereo) { return peak(stereo); }

// The kernel tables this processor runs, for the tests to run on each.
auto everyKernelTable() { return ::testing::ValuesIn(supportedInstructionSets()); }
// The table's name as a test's name may hold it ("avx2-fma" as avx2_fma).
std::string tableName(InstructionSet set) {
  std::string name = kernelsFor(set).name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// Makes the system mix through the table of `set`.
void mixThrough(const OfflineSystem& system, InstructionSet set) {
  EXPECT_EQ(useKernels(system.get(), set), DUET_OK) << tableName(set);
}

// The first frame from which on `limited` is `raw` delayed by the
// look-ahead, sample for sample, to the end (frames, not samples).
size_t exactFrom(const std::vector<float>& limited, const std::vector<float>& raw) {
  size_t last = limited.size();
  while (last >= 2 * (kLookAhead + 1) && limited[last - 2] == raw[last - 2 - 2 * kLookAhead] &&
         limited[last - 1] == raw[last - 1 - 2 * kLookAhead])
    last -= 2;
  return last / 2;
}

// A busy scene, the same calls on any system: whole and streamed sounds,
// mono and stereo, at several speeds, pans and volumes (times
// `volumeScale`), with changes, a stop and a late start between blocks of
// uneven sizes. Returns all it rendered.
std::vector<float> busyScene(OfflineSystem& system, const ScratchFolder& dir, float volumeScale) {
  DUET_SOUND* mono = system.load(writeTone(dir.path("mono.wav"), {.hz = 1000, .amplitude = 0.5}));
  DUET_SOUND* stereo = system.load(
      writeTone(dir.path("stereo.wav"), {.hz = 440, .amplitude = 0.4, .rightAmplitude = 0.3, .channels = 2}));
  DUET_SOUND* stream =
      system.load(writeTone(dir.path("stream.wav"), {.hz = 660, .amplitude = 0.3}), DUET_SOFTWARE | DUET_CREATESTREAM);
  struct Start {
    DUET_SOUND* sound;
    float volume, pan, speed;
  };
  const Start starts[] = {
      {mono, 0.9f, -0.3f, 1.0f}, {mono, 0.7f, 0.6f, 1.37f}, {stereo, 1.0f, 0.0f, 0.75f}, {stream, 0.8f, 0.2f, 1.0f}};
  std::vector<DUET_CHANNEL*> voices;
  for (const Start& s : starts) {
    DUET_CHANNEL* voice = system.play(s.sound, false);
    float frequency = 0;
    DuetAudio_Channel_GetFrequency(voice, &frequency);
    DuetAudio_Channel_SetFrequency(voice, frequency * s.speed);
    DuetAudio_Channel_SetVolume(voice, s.volume * volumeScale);
    DuetAudio_Channel_SetPan(voice, s.pan);
    voices.push_back(voice);
  }
  DuetAudio_System_Update(system.get());
  std::vector<float> out;
  const int blocks[] = {1024, 1, 17, 256, 333, 1024, 4000, 1024, 2048, 999, 1024, 6000};
  for (size_t b = 0; b < std::size(blocks); ++b) {
    if (b == 3) DuetAudio_Channel_SetVolume(voices[0], 0.5f * volumeScale);
    if (b == 5) DuetAudio_Channel_SetPan(voices[2], -0.8f);
    if (b == 7) DuetAudio_Channel_Stop(voices[1]);
    if (b == 9) {
      DUET_CHANNEL* late = system.play(mono, false);
      DuetAudio_Channel_SetVolume(late, 0.6f * volumeScale);
      DuetAudio_System_Update(system.get());
    }
    DuetAudio_WaitForStreams(system.get());
    out = join(out, system.render(blocks[b]));
  }
  return out;
}

class LimiterOnTheRenderCall : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(LimiterOnTheRenderCall, BelowTheThresholdTheOutputIsTheUnlimitedMixDelayedSampleForSample) {
  ScratchFolder dir;
  // At half its volumes the scene stays under full scale, so its peak is
  // its own, not the clamp's; then the same scene just under the threshold.
  double loudest = 0;
  {
    OfflineSystem probe;
    mixThrough(probe, GetParam());
    loudest = peakOf(busyScene(probe, dir, 0.5f));
  }
  ASSERT_LT(loudest, 1.0);
  const float scale = float(0.5 * 0.998 * kCeiling / loudest);
  OfflineSystem raw(32, kOutputRate, Limiter::off), limited(32, kOutputRate, Limiter::on);
  mixThrough(raw, GetParam());
  mixThrough(limited, GetParam());
  const auto unlimited = busyScene(raw, dir, scale);
  const auto heard = busyScene(limited, dir, scale);
  ASSERT_LE(peakOf(unlimited), kCeiling);
  ASSERT_GE(peakOf(unlimited), 0.99 * kCeiling) << "the scene peaks just under the threshold";
  ASSERT_EQ(heard.size(), unlimited.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    const float want = i < 2 * kLookAhead ? 0.0f : unlimited[i - 2 * kLookAhead];
    ASSERT_EQ(heard[i], want) << "frame " << i / 2 << ", side " << i % 2;
  }
}

INSTANTIATE_TEST_SUITE_P(KernelTables, LimiterOnTheRenderCall, everyKernelTable(),
                         [](const auto& info) { return tableName(info.param); });

// ---- Above the threshold ----------------------------------------------------

struct CeilingCase {
  const char* name;
  std::vector<float> sound;  // mono, 48 kHz
  int voices;
  float pan;  // of the even voices; the odd ones take -pan
  int block;
  friend void PrintTo(const CeilingCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<float> fullScale(int frames, const std::function<float(int)>& at) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[size_t(i)] = at(i);
  return s;
}

class LimiterCeiling : public ::testing::TestWithParam<std::tuple<CeilingCase, InstructionSet>> {};

// The voices start together on a block's first frame, after silence: a
// sound that starts at full scale there steps from 0 to its whole sum at
// once, since a voice that starts at its sound's beginning needs no ramp.
TEST_P(LimiterCeiling, NoSampleGoesPastTheCeiling) {
  const auto& [c, table] = GetParam();
  ScratchFolder dir;
  OfflineSystem system(32, kOutputRate, Limiter::on);
  mixThrough(system, table);
  const std::string path = dir.path("loud.wav");
  writeSoundFile(path, c.sound, kOutputRate, 1);
  DUET_SOUND* sound = system.load(path);
  auto out = system.render(2 * c.block);
  for (int v = 0; v < c.voices; ++v) {
    DUET_CHANNEL* voice = system.play(sound, false);
    DuetAudio_Channel_SetPan(voice, v % 2 ? -c.pan : c.pan);
  }
  DuetAudio_System_Update(system.get());
  for (int b = 0; b < 24000 / c.block; ++b) out = join(out, system.render(c.block));
  EXPECT_LE(peak(channelOf(out, 0)), kCeiling) << c.name;
  EXPECT_LE(peak(channelOf(out, 1)), kCeiling) << c.name;
  EXPECT_GE(peakOf(out), 0.5 * kCeiling) << c.name << ": limited, not muted";
}

INSTANTIATE_TEST_SUITE_P(
    WorstCases, LimiterCeiling,
    ::testing::Combine(
        ::testing::Values(
            CeilingCase{"FullScaleStepOneVoice", fullScale(24000, [](int) { return 1.0f; }), 1, 0.0f, 1024},
            CeilingCase{"FullScaleStep32VoicesAtPanMinus1", fullScale(24000, [](int) { return -1.0f; }), 32, -1.0f,
                        1024},
            CeilingCase{"FullScaleStep32VoicesAtPanPlusAndMinus1", fullScale(24000, [](int) { return 1.0f; }), 32, 1.0f,
                        1024},
            CeilingCase{"FullScale1kHzSquare32VoicesAtTheCentre",
                        fullScale(24000, [](int i) { return (i / 24) % 2 ? -1.0f : 1.0f; }), 32, 0.0f, 256},
            CeilingCase{"FullScale100HzSine32VoicesInBlocksOf17",
                        fullScale(24000, [](int i) { return float(std::sin(2 * M_PI * 100 * i / kOutputRate)); }), 32,
                        1.0f, 17}),
        everyKernelTable()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + tableName(std::get<1>(info.param));
    });

struct OverloadCase {
  double hz;
  int voices;        // in phase, at volume 1, of a sine at `amplitude`
  double amplitude;  // so the sum peaks at voices * amplitude
  friend void PrintTo(const OverloadCase& c, std::ostream* out) {
    *out << c.hz << " Hz, " << c.voices << " voices at " << c.amplitude;
  }
};

class SteadyOverload : public ::testing::TestWithParam<std::tuple<OverloadCase, InstructionSet>> {
 protected:
  ScratchFolder dir;

  // Half a second of the voices in phase, then they stop and a quiet
  // 440 Hz voice plays on for another half second; both sides of it all.
  std::vector<float> overloadThenQuiet(Limiter limiter) {
    const auto& [c, table] = GetParam();
    OfflineSystem system(32, kOutputRate, limiter);
    mixThrough(system, table);
    DUET_SOUND* loud = system.load(writeTone(dir.path("loud.wav"), {.hz = c.hz, .amplitude = c.amplitude}));
    DUET_SOUND* quiet = system.load(writeTone(dir.path("quiet.wav"), {.hz = 440, .amplitude = 0.5}));
    std::vector<DUET_CHANNEL*> voices;
    for (int v = 0; v < c.voices; ++v) voices.push_back(system.play(loud, false));
    DuetAudio_System_Update(system.get());
    auto out = system.render(kOutputRate / 2);
    for (DUET_CHANNEL* voice : voices) DuetAudio_Channel_Stop(voice);
    system.play(quiet);
    return join(out, system.render(kOutputRate / 2));
  }
};

TEST_P(SteadyOverload, IsACleanToneAtTheCeilingWhereClippingDistortsAndUnityComesBackWithin300Ms) {
  const OverloadCase& c = std::get<0>(GetParam());
  const auto clipped = overloadThenQuiet(Limiter::off);
  const auto limited = overloadThenQuiet(Limiter::on);
  // From 0.1 s to the stop: past the attack.
  const size_t from = kOutputRate / 10, to = kOutputRate / 2;
  const double clippedDb = thdPlusNoiseDb(channelOf(clipped, 0), from, to, c.hz);
  const double limitedDb = thdPlusNoiseDb(channelOf(limited, 0), from, to, c.hz);
  RecordProperty("thd_plus_noise_db_limited", std::to_string(limitedDb));
  RecordProperty("thd_plus_noise_db_clipped", std::to_string(clippedDb));
  EXPECT_GT(clippedDb, -20.0) << "the fixture overloads: clipped, it distorts";
  EXPECT_LT(limitedDb, -50.0) << c.hz << " Hz, " << c.voices << " voices";
  const std::vector<float> steady(limited.begin() + long(2 * from), limited.begin() + long(2 * to));
  EXPECT_LE(peakOf(steady), kCeiling);
  EXPECT_GE(peakOf(steady), kCeiling * std::pow(10.0, -0.1 / 20)) << "at the ceiling, within 0.1 dB";

  const double releaseMs = 1000.0 * double(exactFrom(limited, clipped) - to) / kOutputRate;
  RecordProperty("release_ms", std::to_string(releaseMs));
  EXPECT_LE(releaseMs, 300.0) << "from the stop to exactly the unlimited mix";
}

INSTANTIATE_TEST_SUITE_P(Tones, SteadyOverload,
                         ::testing::Combine(::testing::Values(OverloadCase{1000, 2, 1.0}, OverloadCase{100, 2, 1.0},
                                                              OverloadCase{3000, 4, 0.5}, OverloadCase{1000, 32, 1.0}),
                                            everyKernelTable()),
                         [](const auto& info) {
                           const OverloadCase& c = std::get<0>(info.param);
                           return std::to_string(int(c.hz)) + "Hz_" + std::to_string(c.voices) + "voices_" +
                                  tableName(std::get<1>(info.param));
                         });

// ---- The switch ---------------------------------------------------------------

TEST(LimiterSwitch, OffGivesTheRawSumClampedOnAgainTheCeiling) {
  ScratchFolder dir;
  OfflineSystem system(32, kOutputRate, Limiter::on);
  DUET_SOUND* sound = system.load(writeTone(dir.path("t.wav"), {.hz = 1000, .amplitude = 0.9}));
  for (int v = 0; v < 4; ++v) system.play(sound, false);
  DuetAudio_System_Update(system.get());
  EXPECT_LE(peakOf(system.render(4800)), kCeiling);

  ASSERT_EQ(DuetAudio_SetLimiter(system.get(), 0), DUET_OK);
  const auto raw = system.render(4800);
  EXPECT_EQ(peakOf(raw), 1.0) << "hard clipped at full scale";

  ASSERT_EQ(DuetAudio_SetLimiter(system.get(), 1), DUET_OK);
  const auto again = system.render(4800);
  // The crossfade back takes two look-aheads; from there on, the ceiling
  // again, reached afresh (nothing held from before the switch off).
  const std::vector<float> settled(again.begin() + 2 * 2 * kLookAhead, again.end());
  EXPECT_LE(peakOf(settled), kCeiling);
  EXPECT_GE(peakOf(settled), 0.99 * kCeiling);
}

// A switch while a tone plays: the output's delay changes by the
// look-ahead, and a cut there (to the frames the delay held, or to its
// silence) would jump by up to the tone's amplitude. The crossfade keeps
// every step between two samples within twice the tone's own steepest.
TEST(LimiterSwitch, MakesNoJumpWhileSoundPlays) {
  constexpr double hz = 200, amplitude = 0.5;  // under the threshold: the limiter only delays
  ScratchFolder dir;
  OfflineSystem system(32, kOutputRate, Limiter::on);
  DUET_SOUND* sound = system.load(writeTone(dir.path("t.wav"), {.hz = hz, .amplitude = amplitude}));
  system.play(sound, false);
  DuetAudio_System_Update(system.get());
  std::vector<float> out = system.render(4800);
  // Off and on again within one block's time and across block edges.
  for (const int enabled : {0, 1, 0, 1}) {
    ASSERT_EQ(DuetAudio_SetLimiter(system.get(), enabled), DUET_OK);
    const auto block = system.render(enabled ? 1000 : 100);
    out.insert(out.end(), block.begin(), block.end());
  }
  const auto tail = system.render(4800);
  out.insert(out.end(), tail.begin(), tail.end());

  const double steepest = 2 * M_PI * hz / kOutputRate * amplitude;
  double largestStep = 0;
  size_t at = 0;
  // From past the voice's start; left side (frames 2i).
  for (size_t i = 2 * 2400; i + 2 < out.size(); i += 2) {
    const double step = std::fabs(double(out[i + 2]) - double(out[i]));
    if (step > largestStep) largestStep = step, at = i / 2;
  }
  EXPECT_LE(largestStep, 2 * steepest) << "at frame " << at;
  EXPECT_GE(peakOf(tail), 0.99 * amplitude) << "still sounding";
}

TEST(LimiterSwitch, RefusesWhatIsNotARunningSystem) {
  EXPECT_EQ(DuetAudio_SetLimiter(nullptr, 0), DUET_ERR_INVALID_HANDLE);
  DUET_SYSTEM* created = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&created), DUET_OK);
  EXPECT_EQ(DuetAudio_SetLimiter(created, 0), DUET_ERR_UNINITIALIZED);
  EXPECT_EQ(DuetAudio_System_Close(created), DUET_OK);
  EXPECT_EQ(DuetAudio_SetLimiter(created, 0), DUET_ERR_INVALID_HANDLE) << "closed";
}

}  // namespace
}  // namespace duet::audio::test
