// The throughput figures of one mixing run, printed alike for every engine.
#pragma once

#include <string>

#include "figures.h"

namespace bench {

struct MixFigures {
  std::string engine;
  long frames = 0;  // output frames rendered
  int voices = 0;
  double cpuSeconds = 0.0;  // process CPU time spent rendering them
  // The cheapest stretch of 32 blocks, CPU time per output frame (0: none
  // was measured).
  double bestSecondsPerFrame = 0.0;
};

void printThroughput(const MixFigures &figures);

}  // namespace bench
