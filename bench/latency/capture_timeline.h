// Maps a captured frame's index to CLOCK_MONOTONIC.
//
// The capture gets frame k no earlier than the server mixed it, and the
// server's sample clock runs at the nominal rate (the null sink is timed by
// the system clock). So every stamped piece bounds the moment frame 0 was
// mixed: no later than stamp - frames/rate. The tightest bound, the lower
// envelope of the stamps, is the timeline's origin. The null sink mixes a
// piece of up to its latency (a few milliseconds) at once, so the timeline
// may place a frame up to that much before the server mixed it, never after.
// A drift against our clock, a dropped piece or a change of piece size shows
// as a different origin in the two halves of the run.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct CaptureTimeline {
  double rate = 48000.0;
  double origin = 0.0;          // CLOCK_MONOTONIC seconds of captured frame 0
  double originDrift = 0.0;     // second half's origin minus the first half's
  double medianArrivalLag = 0.0;  // how long after its place on the timeline a piece typically came
  long pieces = 0;

  double timeOf(double frame) const { return origin + frame / rate; }
  double frameAt(double seconds) const { return (seconds - origin) * rate; }
};

// Reads the "<frames> <seconds>" stamps and builds the timeline from those
// stamped between `from` and `to` (seconds): the sink mixes in pieces whose
// size depends on the clients connected, so only the stretch in which the
// player ran is taken. pieces == 0 when there are none.
CaptureTimeline loadTimeline(const std::string &timesPath, double rate, double from, double to);

// The left channel of a raw interleaved float stereo capture.
std::vector<float> loadLeftChannel(const std::string &rawPath);

double median(std::vector<double> values);

// The value below which a fraction `q` of the values lie (nearest rank).
double quantile(std::vector<double> values, double q);

}  // namespace bench
