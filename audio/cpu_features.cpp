#include "cpu_features.h"

namespace duet::audio {
namespace {

bool askForAvx2AndFma() {
#if defined(__x86_64__) && defined(__GNUC__)
  // Needed when this runs before the runtime's own constructors have.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// Set during static initialisation; until then (never on the audio thread)
// it reads false and the baseline kernels run, which sound the same.
const bool hasAvx2AndFma = askForAvx2AndFma();

}  // namespace

bool processorHasAvx2AndFma() { return hasAvx2AndFma; }

}  // namespace duet::audio
