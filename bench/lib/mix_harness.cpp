#include "mix_harness.h"

#include <chrono>
#include <vector>

#include "bench_clock.h"
#include "figures.h"
#include "mix_report.h"
#include "mix_scene.h"
#include "sine_fit.h"

namespace bench {

void measureThroughput(const std::string &engine, int voices, long totalFrames, const RenderBlock &render,
                       double minCpuSeconds) {
  // The CPU clock is a system call: read it every so many blocks only.
  constexpr int kBlocksBetweenClockReads = 32;
  std::vector<float> block(2 * kBlockFrames);
  render(block.data(), kBlockFrames);
  const double cpuStart = processCpuSeconds();
  long rendered = 0;
  double cpuSeconds = 0;
  // The cheapest stretch of blocks between two clock reads: load on the
  // machine only ever adds to a stretch's time, so this is the figure a
  // busy machine disturbs least.
  double bestSecondsPerFrame = 0;
  while (rendered < totalFrames || cpuSeconds < minCpuSeconds) {
    int blocks = 0;
    for (; blocks < kBlocksBetweenClockReads && (rendered < totalFrames || minCpuSeconds > 0); ++blocks) {
      render(block.data(), kBlockFrames);
      rendered += kBlockFrames;
    }
    const double before = cpuSeconds;
    cpuSeconds = processCpuSeconds() - cpuStart;
    const double perFrame = (cpuSeconds - before) / (double(blocks) * kBlockFrames);
    if (blocks == kBlocksBetweenClockReads && (bestSecondsPerFrame == 0 || perFrame < bestSecondsPerFrame))
      bestSecondsPerFrame = perFrame;
  }
  printThroughput({engine, rendered, voices, cpuSeconds, bestSecondsPerFrame});
}

void measureScene(const std::string &engine, const MixScene &scene, MixTarget &target, long totalFrames,
                  double minCpuSeconds) {
  SceneRandom random(20261221);
  scene.begin(target, random);
  // The calls between blocks timed on their own too, every eighth block's
  // (a monotonic clock, which costs no system call but is not free), so
  // that their share of a block shows.
  double betweenNs = 0;
  long blocks = 0, timed = 0;
  const RenderBlock render = [&](float *out, int frames) {
    if (blocks++ % 8 == 0) {
      const auto before = std::chrono::steady_clock::now();
      scene.betweenBlocks(target, random);
      betweenNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - before).count();
      ++timed;
    } else {
      scene.betweenBlocks(target, random);
    }
    target.render(out, frames);
  };
  const std::string name = engine + "." + scene.name;
  measureThroughput(name, scene.voices, totalFrames, render, minCpuSeconds);
  if (timed > 0) printFigure(name, "between_blocks_ns_per_block", betweenNs / double(timed));
}

void measureProbeQuality(const std::string &engine, const RenderBlock &render) {
  const long skipFrames = kOutputRate / 10, fitFrames = kOutputRate;
  std::vector<float> output;
  std::vector<float> block(2 * kBlockFrames);
  while (long(output.size()) < 2 * (skipFrames + fitFrames)) {
    render(block.data(), kBlockFrames);
    output.insert(output.end(), block.begin(), block.end());
  }
  std::vector<float> left = stereoChannel(output, skipFrames, fitFrames, 0);
  const double idealHz = kProbeSineHz * kProbeSpeed;
  SineFit exact = fitSine(left, kOutputRate, idealHz);
  SineFit best = fitBestSine(left, kOutputRate, idealHz, 2.0);
  printFigure(engine, "snr_db", exact.snrDb);
  printFigure(engine, "snr_best_fit_db", best.snrDb);
  printFigure(engine, "best_fit_hz", best.frequencyHz);
  printFigure(engine, "probe_amplitude", exact.amplitude);
}

}  // namespace bench
