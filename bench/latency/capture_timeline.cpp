/*
 * Turns the stamps written by the capture into estimates of when frame 0 was mixed, and picks the
 * smallest estimate near a given moment. The constructor fills stamps_ and origins_ in step, so an
 * index found by searching one is valid in the other.
 */
#include "capture_timeline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

namespace bench {

namespace {
constexpr double kLocalSeconds = 1.0;
}

CaptureTimeline::CaptureTimeline(const std::string &timesPath, double rate) : rate_(rate) {
  std::ifstream times(timesPath);
  double frames = 0, seconds = 0;
  while (times >> frames >> seconds) {
    stamps_.push_back(seconds);
    // At 48000 Hz, a line "4800 10.1" puts frame 0 at 10.1 - 0.1 = 10.0 s.
    origins_.push_back(seconds - frames / rate);
  }
}

// The binary searches need ascending stamps, which a monotonic clock gives. With no stamp within a
// second the answer is infinity, which latencyOf turns into NaN.
double CaptureTimeline::originAround(double seconds) const {
  auto from = std::lower_bound(stamps_.begin(), stamps_.end(), seconds - kLocalSeconds);
  auto to = std::upper_bound(stamps_.begin(), stamps_.end(), seconds + kLocalSeconds);
  double lowest = std::numeric_limits<double>::infinity();
  for (auto at = from; at != to; ++at) lowest = std::min(lowest, origins_[size_t(at - stamps_.begin())]);
  return lowest;
}

std::vector<float> loadLeftChannel(const std::string &rawPath) {
  std::vector<float> left;
  std::FILE *raw = std::fopen(rawPath.c_str(), "rb");
  if (!raw) return left;
  float frame[2];
  while (std::fread(frame, sizeof(float), 2, raw) == 2) left.push_back(frame[0]);
  std::fclose(raw);
  return left;
}

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Adding 0.5 rounds to the nearest index: for 100 values, q = 0.395 gives 39.605, so index 39,
  // the 40th smallest.
  size_t rank = size_t(q * double(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

}  // namespace bench
