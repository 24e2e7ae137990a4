// The loop that both sound streams run for the benchmark, ours (ofSoundStream)
// and the peer's (PortAudio), so the two measure the same thing: the output
// callback writes, the sound server's null sink plays it, its monitor is the
// input, and the input callback reads it back.
//
// Two modes:
// - round trip: silence with a short 2 kHz burst every 0.4 s. The output
//   stamps the call that wrote the burst's first frame, the input the call
//   that handed over the first frame above the threshold: the round trip as
//   the program lives it, from the call that made a sound to the call that
//   brings it back (each stream's blocks and buffers included, whatever the
//   frame's place in its block).
// - dropouts: a steady 1 kHz sine, and the input checks every recorded frame
//   against the sine's recurrence (x[n] = 2 cos(w) x[n-1] - x[n-2]): a lost,
//   repeated or zeroed stretch anywhere on the way breaks it. Breaks closer
//   than a block to the last count as one dropout.
//
// Thread safety: output() and input() run on the streams' audio threads
// (without locking, allocating or printing); everything is allocated before
// and read after, on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The programs' options: --mode roundtrip|dropouts, --bursts N, --seconds S
// (dropouts), --block FRAMES, --buffers N, --name-suffix TEXT (added to
// the figures' names).
struct LoopOptions {
  bool roundTrip = true;
  int bursts = 20, block = 256, buffers = 4;
  double seconds = 60;
  std::string suffix;
  // How long the program runs the loop at most.
  double limit() const { return roundTrip ? 1.5 + 0.4 * bursts : seconds; }
};
LoopOptions parseLoopOptions(int argc, char** argv);

class LoopProbe {
 public:
  enum class Mode { roundTrip, dropouts };
  LoopProbe(Mode mode, int rate, int bursts);
  explicit LoopProbe(const LoopOptions& options)
      : LoopProbe(options.roundTrip ? Mode::roundTrip : Mode::dropouts, 48000, options.bursts) {}

  void output(float* out, unsigned frames, int channels);
  void input(const float* in, unsigned frames, int channels);

  // Whether the round trip has heard every burst (or the time ran out).
  bool done() const { return heard_.load() >= int(sent_.size()); }
  // "name.figure value" lines for bench/lib/summarise.sh: loop_<peer> or
  // dropouts_<peer>, then the suffix.
  void report(const std::string& peer, const LoopOptions& options, double seconds) const;

 private:
  using Clock = std::chrono::steady_clock;
  void checkSine(const float* in, unsigned frames, int channels);

  const Mode mode_;
  const int rate_;
  const int burstSpacing_;
  const int burstFrames_;
  const double step_;
  int64_t outFrame_ = 0;
  std::vector<Clock::time_point> sent_;
  std::vector<Clock::time_point> heard_at_;
  std::atomic<int> sentCount_{0};
  std::atomic<int> heard_{0};
  int64_t quietSince_ = 0;  // input frames since the level was last above the threshold
  // Dropouts.
  double coefficient_ = 0;
  float last_[2] = {0, 0};
  int64_t inFrames_ = 0, lastBreak_ = -1'000'000, sineFrom_ = -1;
  std::atomic<int> breaks_{0};
  std::atomic<int64_t> checkedFrames_{0};
  std::atomic<int64_t> inBlocks_{0};
};
