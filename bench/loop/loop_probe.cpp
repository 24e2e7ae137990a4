/*
 * Generates the test signal in output() and looks for it in input(), then report() turns the
 * results into figures. For round trips, output() stamps each burst and publishes the count in
 * sentCount_; input() accepts a burst only while fewer were heard than sent, and the two stamp
 * lists are paired by index. For dropouts, checkSine() needs nothing from the output side, as it
 * predicts each frame from the two before it. The stamps are plain data, so report() belongs after
 * the stream has stopped.
 */
#include "loop_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kBurstHz = 2000;
constexpr double kSineHz = 1000;
constexpr float kAmplitude = 0.25f;
constexpr float kThreshold = 0.05f;
// The sine's recurrence holds to float rounding: anything past this is a
// break in the stream.
constexpr float kBreak = 0.01f;
// The first half second of the sine on the input is its arrival, not
// counted.
constexpr double kSettleSeconds = 0.5;

// Takes a copy because sorting reorders it. An even count averages the middle two: 1, 2, 3, 4
// gives 2.5.
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

LoopOptions parseLoopOptions(int argc, char** argv) {
  LoopOptions o;
  // Options are read in pairs: a last one without a value is ignored, and so is an unknown name
  // with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* value = argv[i + 1];
    if (!std::strcmp(argv[i], "--mode")) o.roundTrip = std::strcmp(value, "dropouts") != 0;
    if (!std::strcmp(argv[i], "--bursts")) o.bursts = std::atoi(value);
    if (!std::strcmp(argv[i], "--seconds")) o.seconds = std::atof(value);
    if (!std::strcmp(argv[i], "--block")) o.block = std::atoi(value);
    if (!std::strcmp(argv[i], "--buffers")) o.buffers = std::atoi(value);
    if (!std::strcmp(argv[i], "--name-suffix")) o.suffix = value;
  }
  return o;
}

// At 48000 Hz a burst lasts 480 frames and starts every 19200. The stamp lists get their full size
// here, so the audio threads never grow them.
LoopProbe::LoopProbe(Mode mode, int rate, int bursts)
    : mode_(mode),
      rate_(rate),
      burstSpacing_(int(0.4 * rate)),
      burstFrames_(rate / 100),
      step_(2 * M_PI * (mode == Mode::roundTrip ? kBurstHz : kSineHz) / rate),
      sent_(size_t(std::max(bursts, 0))),
      heard_at_(size_t(std::max(bursts, 0))),
      coefficient_(2 * std::cos(2 * M_PI * kSineHz / rate)) {}

void LoopProbe::output(float* out, unsigned frames, int channels) {
  const Clock::time_point now = Clock::now();
  for (unsigned i = 0; i < frames; ++i, ++outFrame_) {
    float v = 0;
    if (mode_ == Mode::dropouts) {
      v = kAmplitude * float(std::sin(step_ * double(outFrame_)));
    } else {
      // The first burst after a second of silence, so both streams are up.
      const int64_t at = outFrame_ - rate_;
      // At 48000 Hz, output frame 67200 gives at = 19200, so burst 1 at its frame 0.
      const int64_t burst = at >= 0 ? at / burstSpacing_ : -1;
      const int64_t into = at >= 0 ? at % burstSpacing_ : -1;
      if (burst >= 0 && burst < int64_t(sent_.size()) && into < burstFrames_) {
        v = kAmplitude * float(std::sin(step_ * double(into) + M_PI / 2));  // starts at its peak
        if (into == 0) {
          sent_[size_t(burst)] = now;
          // Stored after the stamp with release order, so a thread that acquires this count also
          // sees the stamp.
          sentCount_.store(int(burst) + 1, std::memory_order_release);
        }
      }
    }
    for (int c = 0; c < channels; ++c) out[size_t(i) * size_t(channels) + size_t(c)] = v;
  }
}

void LoopProbe::input(const float* in, unsigned frames, int channels) {
  const Clock::time_point now = Clock::now();
  inBlocks_.fetch_add(1, std::memory_order_relaxed);
  if (mode_ == Mode::dropouts) {
    checkSine(in, frames, channels);
    return;
  }
  for (unsigned i = 0; i < frames; ++i) {
    const float v = std::fabs(in[size_t(i) * size_t(channels)]);
    const int heard = heard_.load(std::memory_order_relaxed);
    if (v > kThreshold) {
      // A burst heard after a quiet stretch, and one was sent: its start.
      if (quietSince_ > burstSpacing_ / 2 && heard < sentCount_.load(std::memory_order_acquire)) {
        heard_at_[size_t(heard)] = now;
        heard_.store(heard + 1, std::memory_order_release);
      }
      // Zero crossings inside a burst add only short quiet runs, far below the 9600 frames needed
      // at 48 kHz, while the 18720 silent frames between bursts exceed it.
      quietSince_ = 0;
    } else {
      ++quietSince_;
    }
  }
}

void LoopProbe::checkSine(const float* in, unsigned frames, int channels) {
  for (unsigned i = 0; i < frames; ++i, ++inFrames_) {
    const float x = in[size_t(i) * size_t(channels)];
    if (sineFrom_ < 0) {
      if (std::fabs(x) > kThreshold) sineFrom_ = inFrames_;
    } else if (inFrames_ - sineFrom_ > int64_t(kSettleSeconds * rate_)) {
      // Just after a peak at 48 kHz this is about 1.983 * 0.25 - 0.248 = 0.248, mirroring the
      // frame before the peak.
      const float predicted = float(coefficient_ * last_[0]) - last_[1];
      if (std::fabs(x - predicted) > kBreak) {
        // A bad frame also spoils the next predictions through last_. lastBreak_ moves with every
        // bad frame, so a run of them counts once, however long.
        if (inFrames_ - lastBreak_ > int64_t(frames)) breaks_.fetch_add(1, std::memory_order_relaxed);
        lastBreak_ = inFrames_;
      }
      checkedFrames_.fetch_add(1, std::memory_order_relaxed);
    }
    // Updated while settling too, so the first checked frame has two real predecessors.
    last_[1] = last_[0];
    last_[0] = x;
  }
}

void LoopProbe::report(const std::string& peer, const LoopOptions& options, double seconds) const {
  const std::string name = (mode_ == Mode::dropouts ? "dropouts_" : "loop_") + peer + options.suffix;
  if (mode_ == Mode::dropouts) {
    std::printf("%s.dropouts %d\n", name.c_str(), breaks_.load());
    std::printf("%s.checked_seconds %.3f\n", name.c_str(), double(checkedFrames_.load()) / rate_);
    std::printf("%s.input_blocks_per_second %.2f\n", name.c_str(), double(inBlocks_.load()) / seconds);
    return;
  }
  std::vector<double> trips;
  for (int i = 0; i < heard_.load(); ++i)
    trips.push_back(std::chrono::duration<double, std::milli>(heard_at_[size_t(i)] - sent_[size_t(i)]).count());
  std::printf("%s.bursts_sent %d\n", name.c_str(), sentCount_.load());
  std::printf("%s.bursts_heard %d\n", name.c_str(), heard_.load());
  // Without a trip there is no minimum or maximum to dereference.
  if (trips.empty()) return;
  std::printf("%s.median_ms %.3f\n", name.c_str(), median(trips));
  std::printf("%s.min_ms %.3f\n", name.c_str(), *std::min_element(trips.begin(), trips.end()));
  std::printf("%s.max_ms %.3f\n", name.c_str(), *std::max_element(trips.begin(), trips.end()));
}
