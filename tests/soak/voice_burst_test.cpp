// A burst of starts, as when the user hammers the right half of the
// window: 200 voices of one sound into a 32-channel system, rendered
// between the starts. Voices beyond 32 must steal, never add, and a stolen
// voice must fade rather than vanish. The sound is a slow, quiet sine, so
// its own steps are tiny and a click (a voice cut or started off zero)
// stands far above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <sndfile.h>

#include "soak_support.h"

namespace duet::soak {
namespace {

constexpr int kChannels = 32;
constexpr int kStarts = 200;
constexpr double kToneHz = 5;
constexpr double kToneAmplitude = 0.02;
// Every gain change ramps over 5 ms: per frame, a gain moves by at most
// this much.
constexpr double kFadeFrames = 0.005 * kOutputRate;

struct BurstCase {
  const char* name;
  float lowestSpeed, highestSpeed;  // speed of each new voice, drawn at random
  int fewestFrames, mostFrames;     // rendered between two starts
};

void PrintTo(const BurstCase& burst, std::ostream* out) { *out << burst.name; }

class VoiceBurst : public ::testing::TestWithParam<BurstCase> {};

double largestStep(const std::vector<float>& stereo, int channel, double& previous) {
  double largest = 0;
  for (size_t i = size_t(channel); i < stereo.size(); i += 2) {
    largest = std::max(largest, std::fabs(stereo[i] - previous));
    previous = stereo[i];
  }
  return largest;
}

TEST_P(VoiceBurst, NeverSoundsMoreThanTheChannelsAndStealsWithoutAClick) {
  const BurstCase& burst = GetParam();
  ScratchFolder folder;
  const std::vector<float> tone = toneSamples(
      {.hz = kToneHz, .amplitude = kToneAmplitude, .rate = kOutputRate, .channels = 1, .frames = kOutputRate});
  writeSoundFile(folder.path("tone.wav"), tone, kOutputRate, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  double toneStep = 0, previous = 0;
  for (float sample : tone) toneStep = std::max(toneStep, std::fabs(sample - previous)), previous = sample;

  DUET_SYSTEM* system = openOfflineSystem(kChannels);
  DUET_SOUND* sound = nullptr;
  ASSERT_EQ(DuetAudio_System_CreateSound(system, folder.path("tone.wav").c_str(), DUET_SOFTWARE, nullptr, &sound),
            DUET_OK);

  // Each voice adds at most its own step, scaled by its speed, and while a
  // gain ramps, its ramp step times the loudest sample.
  const double allowedStep = kChannels * (toneStep * burst.highestSpeed + kToneAmplitude / kFadeFrames) * 1.01;
  std::mt19937 random(1);
  std::uniform_real_distribution<float> speed(burst.lowestSpeed, burst.highestSpeed);
  std::uniform_int_distribution<int> frames(burst.fewestFrames, burst.mostFrames);
  double previousLeft = 0, previousRight = 0, worstStep = 0;
  int mostSounding = 0;
  long renderedFrames = 0;
  std::vector<long> stealFrames;  // where each start beyond the channels took one
  for (int start = 0; start < kStarts; ++start) {
    if (start >= kChannels) stealFrames.push_back(renderedFrames);
    DUET_CHANNEL* channel = nullptr;
    ASSERT_EQ(DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &channel), DUET_OK);
    DuetAudio_Channel_SetFrequency(channel, float(kOutputRate) * speed(random));
    DuetAudio_System_Update(system);
    std::vector<float> block(size_t(frames(random)) * 2);
    ASSERT_EQ(DuetAudio_Render(system, block.data(), unsigned(block.size() / 2)), DUET_OK);
    const long blockStart = renderedFrames;
    renderedFrames += long(block.size() / 2);
    worstStep = std::max({worstStep, largestStep(block, 0, previousLeft), largestStep(block, 1, previousRight)});
    int sounding = 0;
    DuetAudio_GetSoundingVoices(system, &sounding);
    // A stolen voice leaves its channel at once but fades out beside it for
    // 5 ms: the engine counts those tails as sounding too.
    const long tails = std::count_if(stealFrames.begin(), stealFrames.end(),
                                     [&](long frame) { return frame + long(kFadeFrames) >= blockStart; });
    ASSERT_LE(sounding, kChannels + tails) << "after start " << start;
    mostSounding = std::max(mostSounding, sounding - int(tails));
  }
  DuetAudio_System_Close(system);

  EXPECT_GE(mostSounding, kChannels) << "the burst never filled the channels, so nothing was stolen";
  EXPECT_LE(worstStep, allowedStep) << "a step of " << worstStep << " is a click; the tone's own step is " << toneStep;
}

INSTANTIATE_TEST_SUITE_P(Bursts, VoiceBurst,
                         ::testing::Values(BurstCase{"AtOwnSpeedEvery128Frames", 1, 1, 128, 128},
                                           BurstCase{"AtDoubleSpeedEvery64Frames", 2, 2, 64, 64},
                                           BurstCase{"AtMixedSpeedsAndIntervals", 0.25f, 2, 16, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duet::soak
