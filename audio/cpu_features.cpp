#include "cpu_features.h"

namespace duet::audio {
namespace {

bool askForAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  // Needed when this runs before the runtime's own constructors have.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Set during static initialisation; until then (never on the audio thread)
// it reads false and the baseline kernels run, which give the same output.
const bool hasAvx2 = askForAvx2();

}  // namespace

bool processorHasAvx2() { return hasAvx2; }

}  // namespace duet::audio
