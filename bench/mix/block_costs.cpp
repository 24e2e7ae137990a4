// Each part is run many times over in the first-level cache, as in a
// block, and the cheapest of many rounds is the figure: load on the
// machine only ever adds to a round.
#include "block_costs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "figures.h"
#include "mixer/peak_limiter.h"
#include "mixer/voice_mixer.h"
#include "shared/sound_data.h"

namespace bench {
namespace {

using duet::audio::DecodedSound;
using duet::audio::LimitedSteps;
using duet::audio::MixKernels;
using duet::audio::MixScratch;
using duet::audio::MixVoice;
using duet::audio::PeakLimiter;
using duet::audio::PlayState;
using duet::audio::SoundFormat;

constexpr int kFrames = 1024;  // the benchmarks' block
constexpr int kCallsPerRound = 32;
constexpr int kRounds = 300;

// The cheapest round's time of one call of `part`, in ns.
template <class Part>
double cheapestNs(const Part &part) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < kCallsPerRound; ++call) part();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / kCallsPerRound);
  }
  return best;
}

// A block's buffers, aligned as the mixer's are (MixScratch): the sum of
// voices on each side and at the centre, past the limiter's ceiling (so
// that it limits all the time, as in the few-voice scenes), and room for
// what the parts write.
struct Buffers {
  alignas(64) float left[kFrames], right[kFrames], centre[kFrames];
  alignas(64) float a[kFrames], b[kFrames], out[2 * kFrames];
  float peaks[kFrames / PeakLimiter::kStepFrames + 2];
};

}  // namespace

void measureBlockCosts(const std::string &engine, const MixKernels &k) {
  auto buffers = std::make_unique<Buffers>();
  Buffers &m = *buffers;
  for (int i = 0; i < kFrames; ++i) {
    m.left[i] = 1.4f * std::sin(0.013f * float(i));
    m.right[i] = 1.4f * std::sin(0.013f * float(i) + 1.0f);
    m.centre[i] = 1.4f * std::sin(0.013f * float(i) + 2.0f);
  }
  float *left = m.left, *right = m.right, *centre = m.centre, *a = m.a, *b = m.b, *out = m.out, *peaks = m.peaks;
  // Keeps the compiler from dropping a result.
  volatile float sink = 0.0f;

  printFigure(engine, "block.clear_ns", cheapestNs([&] { k.clearBlock(a, kFrames); }));
  printFigure(engine, "block.centre_sum_ns", cheapestNs([&] {
                                               std::copy(left, left + kFrames, a);  // each round from the same sides
                                               k.addCentre(centre, a, b, kFrames);
                                             }) - cheapestNs([&] { std::copy(left, left + kFrames, a); }));
  printFigure(engine, "block.centre_spread_ns", cheapestNs([&] { k.spreadCentre(centre, a, b, kFrames); }));
  printFigure(engine, "block.limiter_peaks_ns", cheapestNs([&] {
                k.stepPeaks(left, right, PeakLimiter::kStepFrames, kFrames, peaks);
                sink = peaks[0];
              }));
  // A block's output as the limiter hands it over: whole steps along a
  // ramp's points, each step's own.
  std::vector<float> ramp;
  for (int at = 0; at <= kFrames; at += PeakLimiter::kStepFrames) ramp.push_back(0.8f - 0.001f * float(at));
  const int steps = kFrames / PeakLimiter::kStepFrames;
  const LimitedSteps limitedSteps = {left, right, 0, left, right, ramp.data(), steps};
  const double interleaveLimited = cheapestNs([&] { k.interleaveSteps(limitedSteps, out); });
  printFigure(engine, "block.limiter_interleave_ns", interleaveLimited);
  // The whole limiter on a block it limits: what is left beyond its peaks
  // and its interleave is its steps' bookkeeping.
  PeakLimiter limiter(48000);
  const double limited = cheapestNs([&] { limiter.processInterleaved(k, left, right, out, kFrames); });
  const double peaksOnly = cheapestNs([&] { k.stepPeaks(left, right, PeakLimiter::kStepFrames, kFrames, peaks); });
  printFigure(engine, "block.limiter_steps_ns", limited - peaksOnly - interleaveLimited);
  printFigure(engine, "block.limiter_ns", limited);
  // And on a block under the threshold, every gain 1 (the limiter at rest,
  // as in a scene that never limits), in the aligned buffers.
  for (int i = 0; i < kFrames; ++i) a[i] = 0.5f * left[i], b[i] = 0.5f * right[i];
  PeakLimiter atRest(48000);
  printFigure(engine, "block.limiter_at_rest_ns",
              cheapestNs([&] { atRest.processInterleaved(k, a, b, out, kFrames); }));
  printFigure(engine, "block.interleave_unlimited_ns",
              cheapestNs([&] { k.interleaveClamped(left, right, out, kFrames); }));

  // A voice's once-a-pass cost: what the mixer does for it around its
  // kernel (finding its run, the kernel's set-up and last frames), from a
  // block's frames in one pass against the same frames in sixteen passes.
  // A mono voice at the centre at speed 1.37 of a 44.1 kHz sound, looping,
  // as in the few-voice scenes.
  std::vector<float> samples(44100);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.05f * float(i));
  const DecodedSound sound(duet::audio::SampleBuffer(samples), SoundFormat{uint32_t(samples.size()), 1, 44100});
  MixVoice voice;
  voice.sound = &sound;
  voice.state = PlayState::Playing;
  voice.looping = true;
  voice.position = int64_t(1000) << 32;
  voice.step = int64_t(std::llround(1.37 * 44100.0 / 48000.0 * 4294967296.0));
  jumpTo(voice, 0.5f, 0.5f);
  auto scratch = std::make_unique<MixScratch>();
  scratch->passFrames = kFrames;
  const auto rewind = [&] { voice.position = int64_t(1000) << 32; };
  const double whole = cheapestNs([&] {
    rewind();
    mixVoice(voice, k, *scratch, kFrames);
  });
  const double pieces = cheapestNs([&] {
    rewind();
    for (int at = 0; at < kFrames; at += kFrames / 16) mixVoice(voice, k, *scratch, kFrames / 16);
  });
  printFigure(engine, "voice.pass_ns", whole);
  printFigure(engine, "voice.setup_ns", (pieces - whole) / 15);
}

}  // namespace bench
