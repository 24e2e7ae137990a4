// The mixer's kernel paths by their tables' names ("portable", "sse2",
// "avx2-fma", "avx512-fma"), so that the benchmark measures each one this
// processor can run, not only the one the engine picks for it.
#pragma once

#include <string>
#include <vector>

#include "audio_engine.h"

namespace bench {

// The paths this processor can run, slowest first: the last is the one the
// engine picks.
std::vector<std::string> runnableKernelPaths();

// Makes `system` (made by DuetAudio_InitWithoutDevice, not yet rendered)
// mix on `path`; false for a path this processor cannot run.
bool useKernelPath(DUET_SYSTEM *system, const std::string &path);

}  // namespace bench
