#include "mix_report.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void printFigure(const std::string &engine, const std::string &name, double value) {
  std::printf("%s.%s %.6g\n", engine.c_str(), name.c_str(), value);
}

void printThroughput(const MixFigures &figures) {
  double framesPerCpuSecond = double(figures.frames) / figures.cpuSeconds;
  printFigure(figures.engine, "voices", figures.voices);
  printFigure(figures.engine, "frames", double(figures.frames));
  printFigure(figures.engine, "cpu_seconds", figures.cpuSeconds);
  printFigure(figures.engine, "frames_per_cpu_second", framesPerCpuSecond);
  printFigure(figures.engine, "ns_per_voice_frame",
              1e9 * figures.cpuSeconds / (double(figures.frames) * figures.voices));
  std::fflush(stdout);
}

double argumentOr(int argc, char **argv, const std::string &name, double fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (("--" + name) == argv[i]) return std::atof(argv[i + 1]);
  return fallback;
}

}  // namespace bench
