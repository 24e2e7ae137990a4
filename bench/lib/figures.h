// What every benchmark prints: one "engine.figure value" line a figure, so
// the run script can read and divide them without parsing prose; and the
// "--name value" options they all take.
#pragma once

#include <string>

namespace bench {

void printFigure(const std::string &engine, const std::string &name, double value);

// Reads "--name value" from the command line, or the fallback.
double argumentOr(int argc, char **argv, const std::string &name, double fallback);
std::string textArgumentOr(int argc, char **argv, const std::string &name, const std::string &fallback);

}  // namespace bench
