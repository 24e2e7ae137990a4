#include "mixer/kernels/cpu_features.h"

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

bool askForAvx512() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  // GCC's answer also checks that the OS saves the mask and 512-bit
  // registers (XCR0), not only the processor's CPUID bit.
  return askForAvx2AndFma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
  return false;
#endif
}

// Set during static initialisation; until then (never on the audio thread)
// they read false and the baseline kernels run, which sound the same.
const bool hasAvx2AndFma = askForAvx2AndFma();
const bool hasAvx512 = askForAvx512();

}  // namespace

bool processorHasAvx2AndFma() { return hasAvx2AndFma; }
bool processorHasAvx512() { return hasAvx512; }

}  // namespace duet::audio
