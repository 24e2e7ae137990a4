// Which tables this processor runs, asked once, and the table the mixer
// runs by default. Nothing here runs on the audio thread: the mixer takes
// its table when it is made.
#include <array>

#include "mixer/kernels/kernel_sets.h"
#include "mixer/kernels/mix_kernels.h"

namespace duet::audio {
namespace {

#if defined(DUET_HAVE_X86_64_KERNELS)
bool processorHasAvx2AndFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// AVX-512 Foundation (the 512-bit and mask registers) and its 64-bit
// multiplies (DQ), as every AVX-512 processor since Skylake-SP has.
// GCC's answer also checks that the OS saves the mask and 512-bit
// registers (XCR0), not only the processor's CPUID bit.
bool processorHasAvx512() {
  __builtin_cpu_init();
  return processorHasAvx2AndFma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
#endif

struct SupportedSets {
  std::array<InstructionSet, 4> sets{};
  size_t count = 0;
  void add(InstructionSet set) { sets[count++] = set; }
};

SupportedSets askTheProcessor() {
  SupportedSets supported;
  supported.add(InstructionSet::Portable);
#if defined(DUET_HAVE_SSE2_KERNELS)
  supported.add(InstructionSet::Sse2);
#endif
#if defined(DUET_HAVE_X86_64_KERNELS)
  if (processorHasAvx2AndFma()) {
    supported.add(InstructionSet::Avx2Fma);
    chooseAvx2MonoForm();
  }
  if (processorHasAvx512()) supported.add(InstructionSet::Avx512);
#endif
#if defined(DUET_HAVE_NEON_KERNELS)
  // Advanced SIMD and its fused multiply-add are part of AArch64 itself:
  // nothing to ask. (A table for SVE would ask, getauxval(AT_HWCAP).)
  supported.add(InstructionSet::Neon);
#endif
  return supported;
}

const SupportedSets& supported() {
  static const SupportedSets sets = askTheProcessor();
  return sets;
}

}  // namespace

std::span<const InstructionSet> supportedInstructionSets() {
  const SupportedSets& s = supported();
  return {s.sets.data(), s.count};
}

bool isSupported(InstructionSet set) {
  for (InstructionSet supportedSet : supportedInstructionSets())
    if (supportedSet == set) return true;
  return false;
}

const MixKernels& kernelsFor(InstructionSet set) {
  if (!isSupported(set)) return kPortableKernels;
  switch (set) {
#if defined(DUET_HAVE_SSE2_KERNELS)
    case InstructionSet::Sse2: return kSse2Kernels;
#endif
#if defined(DUET_HAVE_X86_64_KERNELS)
    case InstructionSet::Avx2Fma: return kAvx2FmaKernels;
    case InstructionSet::Avx512: return kAvx512Kernels;
#endif
#if defined(DUET_HAVE_NEON_KERNELS)
    case InstructionSet::Neon: return kNeonKernels;
#endif
    default: return kPortableKernels;
  }
}

const MixKernels& processorKernels() { return kernelsFor(supportedInstructionSets().back()); }

#if !defined(DUET_HAVE_X86_64_KERNELS)
// No AVX2 table here: one form, nothing to choose.
MonoForm avx2MonoForm() { return MonoForm::TwoWindows; }
void useAvx2MonoForm(MonoForm) {}
#endif

}  // namespace duet::audio
