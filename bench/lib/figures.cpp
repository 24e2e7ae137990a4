#include "figures.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void printFigure(const std::string &engine, const std::string &name, double value) {
  std::printf("%s.%s %.6g\n", engine.c_str(), name.c_str(), value);
}

double argumentOr(int argc, char **argv, const std::string &name, double fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (("--" + name) == argv[i]) return std::atof(argv[i + 1]);
  return fallback;
}

}  // namespace bench
