// The mix bus's limiter on its own: exact below its threshold, never past
// its ceiling, clean on a steady overload, back to unity after one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio_test_support.h"
#include "mixer/peak_limiter.h"

namespace duet::audio {
namespace {

using test::thdPlusNoiseDb;

constexpr int kRate = 48000;
constexpr float kCeiling = PeakLimiter::kCeiling;

struct Stereo {
  std::vector<float> left, right;
  size_t frames() const { return left.size(); }
};

// Runs `in` through a new limiter in calls of the given sizes, in turn, on
// the processor's kernel table (the limiter's loops give the same output
// on every table: the kernel tests hold them to it, and the render call's
// limiter tests run on each).
// Each call also goes through a second limiter's interleaving form (the
// mixer's), which must give the same frames, clamped to [-1, 1].
Stereo limited(const Stereo& in, std::vector<int> calls = {1024}) {
  PeakLimiter limiter(kRate), interleaving(kRate);
  Stereo out = in;
  std::vector<float> interleaved;
  size_t at = 0;
  for (size_t call = 0; at < out.frames(); ++call) {
    const int n = int(std::min<size_t>(size_t(calls[call % calls.size()]), out.frames() - at));
    interleaved.resize(2 * size_t(n));
    interleaving.processInterleaved(processorKernels(), in.left.data() + at, in.right.data() + at, interleaved.data(),
                                    n);
    limiter.process(processorKernels(), out.left.data() + at, out.right.data() + at, n);
    for (size_t i = 0; i < size_t(n); ++i) {
      EXPECT_EQ(interleaved[2 * i], std::clamp(out.left[at + i], -1.0f, 1.0f)) << "frame " << at + i;
      EXPECT_EQ(interleaved[2 * i + 1], std::clamp(out.right[at + i], -1.0f, 1.0f)) << "frame " << at + i;
    }
    at += size_t(n);
  }
  return out;
}

int latency() { return PeakLimiter(kRate).latencyFrames(); }

// Uniform noise in [-peak, peak) on both sides, from a fixed seed.
Stereo noise(size_t frames, float peak, uint32_t seed = 12345) {
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t i = 0; i < frames; ++i) {
    for (float* side : {&s.left[i], &s.right[i]}) {
      seed = seed * 1664525u + 1013904223u;
      *side = peak * (float(seed >> 8) / float(1 << 23) - 1.0f);
    }
  }
  return s;
}

Stereo sine(size_t frames, double hz, double amplitude, double rightAmplitude) {
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t i = 0; i < frames; ++i) {
    const double y = std::sin(2.0 * M_PI * hz * double(i) / kRate);
    s.left[i] = float(amplitude * y);
    s.right[i] = float(rightAmplitude * y);
  }
  return s;
}

Stereo then(Stereo a, const Stereo& b) {
  a.left.insert(a.left.end(), b.left.begin(), b.left.end());
  a.right.insert(a.right.end(), b.right.begin(), b.right.end());
  return a;
}

float largest(const std::vector<float>& x) {
  float most = 0.0f;
  for (float v : x) most = std::max(most, std::fabs(v));
  return most;
}

// The longest run of neighbouring frames at the largest magnitude: a
// flat top.
int longestRunAtPeak(const std::vector<float>& x) {
  const float top = largest(x);
  int run = 0, longest = 0;
  for (float v : x) {
    run = std::fabs(v) == top ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(PeakLimiter, BelowItsThresholdTheOutputIsTheInputDelayedBitForBit) {
  // Peaks at the threshold itself, and just under it, in calls of every
  // size around the limiter's steps; then once more after an overload has
  // been released.
  const size_t frames = 48000;
  for (float peak : {kCeiling, std::nextafter(kCeiling, 0.0f), 0.5f}) {
    Stereo in = noise(frames, peak);
    in.left[frames / 2] = peak;
    in.right[frames / 3] = -peak;
    constexpr int kStep = PeakLimiter::kStepFrames;
    const Stereo out = limited(in, {1, kStep - 1, kStep, kStep + 1, 256, 1024, 5});
    for (size_t i = 0; i < frames; ++i) {
      const float wantL = i < size_t(latency()) ? 0.0f : in.left[i - size_t(latency())];
      const float wantR = i < size_t(latency()) ? 0.0f : in.right[i - size_t(latency())];
      ASSERT_EQ(out.left[i], wantL) << "peak " << peak << ", frame " << i;
      ASSERT_EQ(out.right[i], wantR) << "peak " << peak << ", frame " << i;
    }
  }
}

TEST(PeakLimiter, OnceAnOverloadIsReleasedTheOutputIsExactAgain) {
  const Stereo loud = sine(4800, 1000, 4.0, 4.0), quiet = noise(48000, 0.8f);
  const Stereo out = limited(then(loud, quiet));
  // Half a second after the overload the gain is back at exactly 1.
  for (size_t i = 24000; i + size_t(latency()) < quiet.frames(); ++i) {
    ASSERT_EQ(out.left[loud.frames() + size_t(latency()) + i], quiet.left[i]) << "frame " << i;
    ASSERT_EQ(out.right[loud.frames() + size_t(latency()) + i], quiet.right[i]) << "frame " << i;
  }
}

struct CeilingCase {
  const char* name;
  Stereo in;
  std::vector<int> calls;
  friend void PrintTo(const CeilingCase& c, std::ostream* out) { *out << c.name; }
};

Stereo stepAt(size_t silentFrames, float level, float rightLevel) {
  Stereo s{std::vector<float>(silentFrames + 4800, 0.0f), std::vector<float>(silentFrames + 4800, 0.0f)};
  std::fill(s.left.begin() + long(silentFrames), s.left.end(), level);
  std::fill(s.right.begin() + long(silentFrames), s.right.end(), rightLevel);
  return s;
}

Stereo spike(size_t at, float level) {
  Stereo s{std::vector<float>(at + 4800, 0.0f), std::vector<float>(at + 4800, 0.0f)};
  s.left[at] = level;
  return s;
}

class LimiterCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(LimiterCeiling, NoFrameGoesPastIt) {
  const CeilingCase& c = GetParam();
  const Stereo out = limited(c.in, c.calls);
  EXPECT_LE(largest(out.left), kCeiling) << c.name;
  EXPECT_LE(largest(out.right), kCeiling) << c.name;
  EXPECT_GT(std::max(largest(out.left), largest(out.right)), 0.5f * kCeiling) << c.name << ": not muted either";
}

INSTANTIATE_TEST_SUITE_P(
    WorstCases, LimiterCeiling,
    ::testing::Values(
        // The frame a block starts with, from silence, to full scale and to
        // the most 32 voices at full volume can sum to.
        CeilingCase{"full-scale step at a block's first frame", stepAt(1024, 1.0f, -1.0f), {1024}},
        CeilingCase{"32 voices' step at a block's first frame", stepAt(1024, 32.0f, 32.0f), {1024}},
        CeilingCase{"step on one side only", stepAt(1024, 0.0f, -32.0f), {1024}},
        CeilingCase{
            "step at a step's last frame, one-frame calls", stepAt(PeakLimiter::kStepFrames - 1, 32.0f, 1.0f), {1}},
        CeilingCase{"step in the middle of a step, odd calls", stepAt(1000, 8.0f, 8.0f), {7, 300, 1}},
        CeilingCase{"one frame's spike", spike(2048, 32.0f), {1024}},
        // Its attack begun in one call, its frames played in the next,
        // whose own frames are silent.
        CeilingCase{"spike in a call's last step", spike(1024 - 5, 32.0f), {1024}},
        CeilingCase{"spike in a call's last frame", spike(1023, 32.0f), {1024}},
        CeilingCase{"spike right after the limiter is made", spike(0, 32.0f), {1024}},
        CeilingCase{"noise at 32 times full scale", noise(48000, 32.0f), {256}},
        CeilingCase{
            "a louder tone over a loud one", then(sine(4800, 1000, 2.0, 2.0), sine(4800, 60, 30.0, -30.0)), {1024}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct OverloadCase {
  double hz;
  double peak;       // of the input, both sides
  double atLeastDb;  // THD+N below the tone
  friend void PrintTo(const OverloadCase& c, std::ostream* out) { *out << c.hz << " Hz at a peak of " << c.peak; }
};

class SteadyOverload : public ::testing::TestWithParam<OverloadCase> {};

// One second of the tone, measured from 0.2 s on: past the attack and any
// settling.
TEST_P(SteadyOverload, ComesOutAsACleanToneAtTheCeiling) {
  const OverloadCase c = GetParam();
  const Stereo out = limited(sine(kRate * 6 / 5, c.hz, c.peak, c.peak));
  const size_t from = kRate / 5, to = out.frames();
  const double thdn = thdPlusNoiseDb(out.left, from, to, c.hz);
  RecordProperty("thd_plus_noise_db", std::to_string(thdn));
  EXPECT_LE(thdn, -c.atLeastDb) << c.hz << " Hz at " << c.peak;

  // At the ceiling, within 0.1 dB, and no pumping: one gain throughout,
  // within 0.01 dB (taken where the tone is far from its zeros).
  const std::vector<float> steady(out.left.begin() + long(from), out.left.end());
  EXPECT_LE(largest(steady), kCeiling);
  EXPECT_GE(largest(steady), kCeiling * std::pow(10.0, -0.1 / 20));
  const Stereo in = sine(out.frames(), c.hz, c.peak, c.peak);
  double lowest = 1, highest = 0;
  for (size_t i = from; i < to; ++i) {
    const double input = in.left[i - size_t(latency())];
    if (std::fabs(input) < 0.5 * c.peak) continue;
    lowest = std::min(lowest, out.left[i] / input), highest = std::max(highest, out.left[i] / input);
  }
  EXPECT_LE(20 * std::log10(highest / lowest), 0.01) << c.hz << " Hz at " << c.peak;
  EXPECT_LE(longestRunAtPeak(steady), 1) << "a flat top";
}

INSTANTIATE_TEST_SUITE_P(Tones, SteadyOverload,
                         ::testing::Values(OverloadCase{1000, 2.0, 50}, OverloadCase{100, 2.0, 50},
                                           OverloadCase{50, 2.0, 50}, OverloadCase{5000, 2.0, 50},
                                           OverloadCase{1000, 32.0, 50}, OverloadCase{440, 1.2, 50}));

struct ReleaseCase {
  double hz;
  double loudPeak;  // of the overload, which then drops to half full scale
  friend void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.hz << " Hz at a peak of " << c.loudPeak; }
};

class Release : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(Release, GainIsBackAtExactlyUnityWithin300Milliseconds) {
  const ReleaseCase c = GetParam();
  const Stereo loud = sine(kRate / 2, c.hz, c.loudPeak, c.loudPeak), quiet = noise(kRate, 0.5f);
  const Stereo out = limited(then(loud, quiet));
  // The last frame of the quiet part that is not yet its input exactly.
  const size_t offset = loud.frames() + size_t(latency());
  size_t lastLimited = 0;
  for (size_t i = 0; offset + i < out.frames(); ++i)
    if (out.left[offset + i] != quiet.left[i] || out.right[offset + i] != quiet.right[i]) lastLimited = i;
  const double releaseMs = 1000.0 * double(lastLimited + 1) / kRate;
  RecordProperty("release_ms", std::to_string(releaseMs));
  EXPECT_LE(releaseMs, 300.0) << c.hz << " Hz at " << c.loudPeak;
  EXPECT_GE(releaseMs, 50.0) << "a release this fast would distort low tones";
}

INSTANTIATE_TEST_SUITE_P(Overloads, Release,
                         ::testing::Values(ReleaseCase{1000, 2.0}, ReleaseCase{1000, 32.0}, ReleaseCase{100, 2.0},
                                           ReleaseCase{5000, 1.0}));

TEST(PeakLimiter, ResetForgetsWhatItHeard) {
  PeakLimiter limiter(kRate);
  Stereo loud = sine(4800, 1000, 4.0, 4.0);
  limiter.process(processorKernels(), loud.left.data(), loud.right.data(), int(loud.frames()));
  limiter.reset();
  Stereo quiet = noise(4800, 0.5f);
  const Stereo in = quiet;
  limiter.process(processorKernels(), quiet.left.data(), quiet.right.data(), int(quiet.frames()));
  for (size_t i = 0; i < quiet.frames(); ++i) {
    const float want = i < size_t(latency()) ? 0.0f : in.left[i - size_t(latency())];
    ASSERT_EQ(quiet.left[i], want) << "frame " << i;
  }
}

}  // namespace
}  // namespace duet::audio
