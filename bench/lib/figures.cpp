/*
 * Prints figures and looks up options by scanning the command line from the left: the first match
 * wins, and a name in last place, with no value after it, gives the fallback.
 */
#include "figures.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void printFigure(const std::string &engine, const std::string &name, double value) {
  std::printf("%s.%s %.6g\n", engine.c_str(), name.c_str(), value);
}

std::string textArgumentOr(int argc, char **argv, const std::string &name, const std::string &fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (("--" + name) == argv[i]) return argv[i + 1];
  return fallback;
}

double argumentOr(int argc, char **argv, const std::string &name, double fallback) {
  const std::string text = textArgumentOr(argc, argv, name, "");
  // Text that is not a number reads as 0, not as the fallback.
  return text.empty() ? fallback : std::atof(text.c_str());
}

}  // namespace bench
