/*
 * Judges a limiter by comparing two renders of the same scene, one limited and one not. Distortion
 * and peak come from the loud part, and the recovery figures from the ratio of the two levels in
 * the quiet part. Samples are indexed without a length check, so each render must return the full
 * loud and quiet parts.
 */
#include "limiter_probe.h"

#include <algorithm>
#include <cmath>

#include "figures.h"
#include "mix_scene.h"
#include "sine_fit.h"

namespace bench {
namespace {

// Ten periods of the probe: a window's RMS does not depend on its phase.
constexpr long kWindowFrames = 480;

// Reads the left channel only; both sides carry the same sine.
double windowRms(const std::vector<float> &stereo, long firstFrame) {
  double sum = 0;
  for (long i = firstFrame; i < firstFrame + kWindowFrames; ++i)
    sum += double(stereo[size_t(2 * i)]) * stereo[size_t(2 * i)];
  return std::sqrt(sum / kWindowFrames);
}

// Skipping the first tenth of a second keeps the limiter's onset out of the fit. The sign is
// flipped so that lower is cleaner: a ratio of 80 dB prints as -80.
double thdPlusNoiseDb(const std::vector<float> &stereo) {
  const long from = kOutputRate / 10;
  return -fitSine(stereoChannel(stereo, from, kLimiterLoudFrames - from, 0), kOutputRate, kLimiterProbeHz).snrDb;
}

}  // namespace

std::vector<float> limiterProbeSine() {
  std::vector<float> sine(static_cast<size_t>(kOutputRate));
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = float(std::sin(2.0 * M_PI * kLimiterProbeHz * double(i) / kOutputRate));
  return sine;
}

void renderBlocks(const std::function<void(float *, int)> &render, long frames, std::vector<float> &out) {
  std::vector<float> block(2 * kBlockFrames);
  for (long done = 0; done < frames;) {
    // The last block may be short: 24000 frames make 23 blocks of 1024 and one of 448.
    const int n = int(std::min<long>(kBlockFrames, frames - done));
    render(block.data(), n);
    out.insert(out.end(), block.begin(), block.begin() + 2 * n);
    done += n;
  }
}

void measureLimiterProbe(const std::string &engine, const LimiterProbeRender &render) {
  const std::vector<float> limited = render(true), raw = render(false);
  printFigure(engine, "limiter_thd_plus_noise_db", thdPlusNoiseDb(limited));
  printFigure(engine, "unlimited_thd_plus_noise_db", thdPlusNoiseDb(raw));
  float peak = 0;
  for (long i = 0; i < 2 * kLimiterLoudFrames; ++i) peak = std::max(peak, std::fabs(limited[size_t(i)]));
  printFigure(engine, "limiter_peak", peak);
  // 0 dB means the limiter leaves the level alone; a negative value means it still holds it down.
  const auto gainDb = [&](long at) { return 20 * std::log10(windowRms(limited, at) / windowRms(raw, at)); };
  printFigure(engine, "limiter_gain_db_300ms_after", gainDb(kLimiterLoudFrames + kOutputRate * 3 / 10));
  // The end of the last window after the overload more than 0.1 dB off.
  long lastOff = kLimiterLoudFrames;
  const long end = kLimiterLoudFrames + kLimiterQuietFrames;
  // The scan goes on past the first window within 0.1 dB, so a later deviation still moves the
  // end. If the last window off starts at frame 33600, lastOff is 34080 and the release 210 ms.
  for (long at = kLimiterLoudFrames; at + kWindowFrames <= end; at += kWindowFrames)
    if (std::fabs(gainDb(at)) > 0.1) lastOff = at + kWindowFrames;
  printFigure(engine, "limiter_release_ms", 1000.0 * double(lastOff - kLimiterLoudFrames) / kOutputRate);
}

}  // namespace bench
