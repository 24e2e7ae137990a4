/*
 * Derives rates from one run's totals and prints each under the engine's name, flushing stdout at
 * the end.
 */
#include "mix_report.h"

#include <cstdio>

namespace bench {

void printThroughput(const MixFigures &figures) {
  double framesPerCpuSecond = double(figures.frames) / figures.cpuSeconds;
  printFigure(figures.engine, "voices", figures.voices);
  printFigure(figures.engine, "frames", double(figures.frames));
  printFigure(figures.engine, "cpu_seconds", figures.cpuSeconds);
  printFigure(figures.engine, "frames_per_cpu_second", framesPerCpuSecond);
  printFigure(figures.engine, "ns_per_voice_frame",
              1e9 * figures.cpuSeconds / (double(figures.frames) * figures.voices));
  // Time per output frame covers all voices at once, so dividing by their number makes it
  // comparable with the average above.
  if (figures.bestSecondsPerFrame > 0)
    printFigure(figures.engine, "best_ns_per_voice_frame", 1e9 * figures.bestSecondsPerFrame / figures.voices);
  std::fflush(stdout);
}

}  // namespace bench
