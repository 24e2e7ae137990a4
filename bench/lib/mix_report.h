// What every mixing benchmark prints: one "key value" line a figure, so the
// run script can read and divide them without parsing prose.
#pragma once

#include <string>

namespace bench {

struct MixFigures {
  std::string engine;
  long frames = 0;          // output frames rendered
  int voices = 0;
  double cpuSeconds = 0.0;  // process CPU time spent rendering them
};

void printThroughput(const MixFigures &figures);

void printFigure(const std::string &engine, const std::string &name, double value);

// Reads "--name value" from the command line, or the fallback.
double argumentOr(int argc, char **argv, const std::string &name, double fallback);

}  // namespace bench
