#include "capture_timeline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

namespace bench {

namespace {
double lowestOrigin(const std::vector<double> &origins, size_t from, size_t to) {
  double lowest = std::numeric_limits<double>::infinity();
  for (size_t i = from; i < to; ++i) lowest = std::min(lowest, origins[i]);
  return lowest;
}
}  // namespace

CaptureTimeline loadTimeline(const std::string &timesPath, double rate, double from, double to) {
  CaptureTimeline timeline;
  timeline.rate = rate;
  std::ifstream times(timesPath);
  std::vector<double> origins;
  double frames = 0, seconds = 0;
  while (times >> frames >> seconds)
    if (seconds >= from && seconds <= to) origins.push_back(seconds - frames / rate);
  timeline.pieces = long(origins.size());
  if (origins.size() < 2) return timeline;
  size_t half = origins.size() / 2;
  timeline.origin = lowestOrigin(origins, 0, origins.size());
  timeline.originDrift = lowestOrigin(origins, half, origins.size()) - lowestOrigin(origins, 0, half);
  std::vector<double> lags;
  for (double origin : origins) lags.push_back(origin - timeline.origin);
  timeline.medianArrivalLag = median(lags);
  return timeline;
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
  size_t rank = size_t(q * double(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

}  // namespace bench
