// The vector pipes' rate for each AVX-512 resampling loop's instruction
// mix: the loop's instructions for one group of sixteen frames (its loads,
// shuffles, arithmetic, stores and scalar index work, counted from the
// compiled loop), run as independent operations in straight-line code, so
// that nothing waits on a latency. The TSC cycles such a group takes are
// the least the loop's mix can take on this core, whatever the order or
// the dependencies: the floor a kernel's own timing is set against.
// x86-64 with GCC or clang; zero elsewhere and where the processor lacks
// AVX-512.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace bench {

#if defined(__x86_64__)
// Best of `rounds` timings of `work`, in TSC cycles.
template <class Work>
double bestTscOf(int rounds, Work work) {
  uint64_t best = UINT64_MAX;
  for (int r = 0; r < rounds; ++r) {
    const uint64_t start = uint64_t(__rdtsc());
    work();
    best = std::min(best, uint64_t(__rdtsc()) - start);
  }
  return double(best);
}
#endif

// The AVX-512 table's forms of a run, by channels and step.
enum class KernelForm {
  kMonoUpToOne,     // one window of 16, a single-source permute a tap
  kMonoTwoWindows,  // up to 28/15: windows of 32, a two-register permute a tap
  kStereoUpToOne,   // two-register permutes, a tap and side each
  kStereoAbove,     // each frame's taps loaded whole, transposed
  kOther,           // another table's kernel (faster or backward runs)
};
// How a group's frames reach the block.
enum class KernelPut { kCentre, kSides, kRamped };

// Which form the AVX-512 table runs for a run of `channels` at `step`
// (32.32 source frames an output frame).
KernelForm avx512FormOf(int channels, int64_t step);

// TSC cycles of one group of sixteen frames at the pipes' rate for the
// form's mix (best of `rounds`; kStereoAbove and kStereoUpToOne with
// kSides only, kOther 0).
double pipeTscPerGroup(KernelForm form, KernelPut put, int rounds);

// TSC cycles per core cycle: a chain of dependent one-cycle adds.
double tscPerCoreCycle(int rounds);

// TSC cycles a nanosecond, against the steady clock.
double tscPerNanosecond();

}  // namespace bench
