// Maps a captured frame's index to CLOCK_MONOTONIC.
//
// The capture gets frame k no earlier than the server mixed it, and the
// server's sample clock runs at close to the nominal rate. So every stamped
// piece bounds the moment frame 0 was mixed: no later than
// stamp - frames/rate. The tightest bound, the lower envelope of the stamps,
// is the timeline's origin. The null sink mixes a piece of up to its latency
// (a few milliseconds) at once, so the timeline may place a frame up to that
// much before the server mixed it, never after.
//
// Over a long run the envelope moves by a few milliseconds (the sink's piece
// size changes with the clients connected, and it rewinds when a stream
// starts), so the origin is taken locally: from the pieces stamped within a
// second of the moment asked about.
#pragma once

#include <string>
#include <vector>

namespace bench {

class CaptureTimeline {
 public:
  // Reads the "<frames> <seconds>" stamps written by the capture.
  CaptureTimeline(const std::string &timesPath, double rate);

  bool empty() const { return stamps_.size() < 2; }

  // CLOCK_MONOTONIC seconds of captured frame 0, as seen around `seconds`.
  double originAround(double seconds) const;

  double rate() const { return rate_; }

 private:
  double rate_;
  std::vector<double> stamps_, origins_;  // in the order captured
};

// The left channel of a raw interleaved float stereo capture.
std::vector<float> loadLeftChannel(const std::string &rawPath);

double median(std::vector<double> values);

// The value below which a fraction `q` of the values lie (nearest rank).
double quantile(std::vector<double> values, double q);

}  // namespace bench
