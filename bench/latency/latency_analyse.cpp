// Lines up the stamped starts of one latency run with its capture and prints
// the press-to-sound figures: from the moment the start call was made to the
// first captured sample of its burst, placed on the shared clock by the
// capture's timeline.
//
//   bench_latency_analyse --name duet --capture out.raw --times out.times
//                         --starts starts.txt [--each latencies.txt]
//                         [--threshold LEVEL]
//
// --each appends every latency found, in ms, one a line, so that a script
// can pool several runs.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_timeline.h"
#include "figures.h"

namespace {

using namespace bench;

constexpr double kRate = 48000.0, kBlockSeconds = 1024.0 / kRate;
// Anything above the server's silence (exact zeros) is the burst: even the
// first sample of a start ramp is far above this. A browser's output is not
// silent between sounds (a residue of its limiter and resampler), so its
// runs give a threshold of their own (--threshold).
constexpr float kThreshold = 1e-4f;

std::string option(int argc, char **argv, const std::string &name) {
  for (int i = 1; i + 1 < argc; ++i)
    if ("--" + name == argv[i]) return argv[i + 1];
  return "";
}

std::vector<double> loadStarts(const std::string &path) {
  std::ifstream lines(path);
  std::vector<double> starts;
  std::string word;
  double before = 0, after = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    if (fields >> word >> before >> after && word == "start") starts.push_back(before);
  }
  return starts;
}

// Seconds from `start` to the first loud captured sample, searched from a
// little before the start (a negative answer would expose a misaligned
// timeline) to well after it; NaN when the burst is not found or the capture
// does not cover the start.
double latencyOf(double start, double origin, const std::vector<float> &left, float threshold) {
  if (!std::isfinite(origin)) return NAN;
  auto frameAt = [origin](double seconds) { return long((seconds - origin) * kRate); };
  long from = std::max(0L, frameAt(start - 0.005));
  long to = std::min(long(left.size()), frameAt(start + 0.28));
  for (long k = from; k < to; ++k)
    if (std::fabs(left[size_t(k)]) > threshold) return origin + double(k) / kRate - start;
  return NAN;
}

}  // namespace

int main(int argc, char **argv) {
  std::string name = option(argc, argv, "name");
  std::vector<double> starts = loadStarts(option(argc, argv, "starts"));
  CaptureTimeline timeline(option(argc, argv, "times"), kRate);
  std::vector<float> left = loadLeftChannel(option(argc, argv, "capture"));
  if (starts.empty() || timeline.empty() || left.empty()) {
    std::fprintf(stderr, "%s: nothing to analyse\n", name.c_str());
    return 1;
  }
  const float threshold = float(argumentOr(argc, argv, "threshold", kThreshold));
  std::vector<double> latencies, origins;
  for (double start : starts) {
    double origin = timeline.originAround(start);
    double latency = latencyOf(start, origin, left, threshold);
    if (std::isnan(latency)) continue;
    latencies.push_back(latency * 1000.0);
    origins.push_back(origin * 1000.0);
  }
  if (std::string each = option(argc, argv, "each"); !each.empty()) {
    std::ofstream out(each, std::ios::app);
    for (double ms : latencies) out << ms << "\n";
  }
  printFigure(name, "starts", double(starts.size()));
  printFigure(name, "bursts_found", double(latencies.size()));
  if (latencies.empty()) return 1;
  printFigure(name, "median_ms", median(latencies));
  printFigure(name, "median_blocks", median(latencies) / (kBlockSeconds * 1000.0));
  // Ranks 40 and 61 of 100 bound the median at 95 % confidence whatever the
  // distribution (binomial order statistics): two engines whose bounds
  // overlap are not told apart by this run.
  printFigure(name, "median_low_ms", quantile(latencies, 0.395));
  printFigure(name, "median_high_ms", quantile(latencies, 0.605));
  printFigure(name, "p10_ms", quantile(latencies, 0.1));
  printFigure(name, "p25_ms", quantile(latencies, 0.25));
  printFigure(name, "p75_ms", quantile(latencies, 0.75));
  printFigure(name, "p90_ms", quantile(latencies, 0.9));
  printFigure(name, "min_ms", quantile(latencies, 0.0));
  printFigure(name, "max_ms", quantile(latencies, 1.0));
  // How far the local origin wandered over the run: the alignment's drift.
  printFigure(name, "timeline_drift_ms", quantile(origins, 1.0) - quantile(origins, 0.0));
  return latencies.size() == starts.size() ? 0 : 1;
}
