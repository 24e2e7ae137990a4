/*
 * Matches kernel paths by their tables' names, walking the engine's supported sets afresh on each
 * call.
 */
#include "duet_kernel_paths.h"

#include "api/internal_calls.h"
#include "mixer/kernels/mix_kernels.h"

namespace bench {

using duet::audio::InstructionSet;

std::vector<std::string> runnableKernelPaths() {
  std::vector<std::string> names;
  // Keeps the engine's order: mix_duet.cpp takes back() as its default path.
  for (InstructionSet set : duet::audio::supportedInstructionSets()) names.push_back(duet::audio::kernelsFor(set).name);
  return names;
}

bool useKernelPath(DUET_SYSTEM *system, const std::string &path) {
  for (InstructionSet set : duet::audio::supportedInstructionSets())
    if (path == duet::audio::kernelsFor(set).name) return duet::audio::useKernels(system, set) == DUET_OK;
  // An unknown name gives false, just as a failed useKernels does.
  return false;
}

}  // namespace bench
