/*
 * Makes the burst and runs the timed starts, each waiting for an absolute deadline that the
 * previous start set.
 */
#include "start_schedule.h"

#include <cstdio>
#include <random>

#include "bench_clock.h"

namespace bench {

std::vector<float> burstFrames(int channels) {
  // 0.05 s at 48000 Hz is 2400 frames, so two channels take 4800 samples.
  return std::vector<float>(size_t(kBurstSeconds * kBurstRate) * size_t(channels), kBurstLevel);
}

void runStartSchedule(int starts, double leadSeconds, unsigned seed, const std::function<void()> &startVoice,
                      double shortestPause, const std::function<void()> &beforeStart) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> pause(shortestPause, shortestPause + 0.2);
  double next = monotonicSeconds() + leadSeconds;
  for (int i = 0; i < starts; ++i) {
    sleepUntil(next);
    if (beforeStart) beforeStart();
    double before = monotonicSeconds();
    startVoice();
    double after = monotonicSeconds();
    std::printf("start %.9f %.9f\n", before, after);
    // Counted from the call's return, so a slow start does not shorten the pause after it.
    next = after + pause(random);
  }
  std::fflush(stdout);
  sleepUntil(next);  // let the last burst sound out before the engine closes
}

}  // namespace bench
