// How close the resampling kernels stand to what this processor's vector
// pipes allow. Two parts, each in cycles of the time-stamp counter (TSC),
// the clock every x86-64 processor has and a virtual machine passes through
// (hardware event counters are often hidden in one, as in ours):
//
// 1. Each kernel path's resample-and-add kernels alone, on the steady
//    scene's 32 speeds (0.5-2.0 of a 44.1 kHz sound at 48 kHz), one
//    1024-frame run a voice: no engine around them, so this is the floor
//    of what the mixer can do with them.
// 2. How many vector operations of each kind the processor retires a cycle,
//    alone and mixed as the kernels mix them (independent operations in
//    straight-line code): the pipes' own rates, against which part 1's
//    cycles can be set (docs/benchmarks.md does so).
//
//   bench_kernel_floor [--seconds S]   (default 3)
//
// Prints "kernel.<path>.<kernel>.best_tsc_per_8_frames value" (and
// median_...; the stereo scene's own speeds up to one and above, and the
// AVX2 mono kernels' two forms between 1 and 15/7, among them),
// "kernels.first_ask_us" and "kernels.avx2_mono_form" (the tables' first
// asking, which times those forms, and the form it kept),
// "pipes.<operations>.tsc_per_op value" lines, and on AVX-512 each loop's
// mix at the pipes' rate (pipe_mixes.h), "pipes.avx512_<loop>.
// tsc_per_16_frames", with the loop's best run over it,
// "kernel.avx512-fma.<loop>.best_over_pipes". x86-64 with GCC or clang only.
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mixer/kernels/mix_kernels.h"
#include "pipe_mixes.h"

namespace {

using duet::audio::kernelsFor;
using duet::audio::MixKernels;
using duet::audio::supportedInstructionSets;

constexpr int kVoices = 32;
constexpr int kFrames = 1024;

uint64_t tsc() { return __rdtsc(); }

// The steady scene's voices: each its own speed and starting place in one
// second of a mono (or stereo) 44.1 kHz sound, padded for the taps.
struct Scene {
  std::vector<float> mono, stereo;
  int64_t step[kVoices], position[kVoices];
  // The stereo scene's speeds: 0.25-4.0 of a 48 kHz sound, even in octaves.
  int64_t stereoStep[kVoices];
  Scene() : mono(44100 + 64), stereo(2 * (44100 + 64)) {
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * std::sin(0.0123f * float(i));
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = 0.5f * std::sin(0.0071f * float(i));
    for (int v = 0; v < kVoices; ++v) {
      const double speed = 0.5 + 1.5 * v / (kVoices - 1);
      step[v] = int64_t(speed * (44100.0 / 48000.0) * 4294967296.0);
      position[v] = (int64_t(8 + v * 600) << 32) + int64_t(v) * 123456789;
      stereoStep[v] = int64_t(0.25 * std::pow(16.0, double(v) / (kVoices - 1)) * 4294967296.0);
    }
  }
};

// One kernel of one table over the scene's 32 voices, one run each.
struct KernelRun {
  std::string name;
  std::function<void()> run;
  std::vector<uint64_t> cycles;
  int voices = kVoices;  // of the 32 that the run takes
};

// The steady scene's voices that step up to one source frame an output
// frame (`upToOne`), or above.
bool inHalf(const Scene& scene, int v, bool upToOne) { return (scene.step[v] <= (int64_t(1) << 32)) == upToOne; }

// And those between one and 15/7.
bool inAvx2Band(const Scene& scene, int v) {
  return scene.step[v] > (int64_t(1) << 32) && scene.step[v] * 7 <= (int64_t(15) << 32);
}
int inAvx2Band(const Scene& scene) {
  int voices = 0;
  for (int v = 0; v < kVoices; ++v) voices += inAvx2Band(scene, v);
  return voices;
}

std::vector<KernelRun> kernelRuns(const Scene& scene) {
  alignas(64) static float left[kFrames], right[kFrames];
  std::vector<KernelRun> runs;
  for (auto set : supportedInstructionSets()) {
    const MixKernels* k = &kernelsFor(set);
    const std::string table = k->name;
    runs.push_back({table + ".resample_add_centre",
                    [&scene, k] {
                      for (int v = 0; v < kVoices; ++v)
                        k->resampleAddCentre(scene.mono.data() + 1, scene.position[v], scene.step[v], 0.7f, left,
                                             kFrames);
                    },
                    {}});
    runs.push_back({table + ".resample_add_mono",
                    [&scene, k] {
                      for (int v = 0; v < kVoices; ++v)
                        k->resampleAddMono(scene.mono.data() + 1, scene.position[v], scene.step[v], 0.6f, 0.8f, left,
                                           right, kFrames);
                    },
                    {}});
    // The same voices in the centre kernel's two halves, as the AVX-512
    // table's mono forms split them (set against the pipes below).
    for (bool upToOne : {true, false}) {
      int voices = 0;
      for (int v = 0; v < kVoices; ++v) voices += inHalf(scene, v, upToOne);
      runs.push_back({table + (upToOne ? ".centre_up_to_one" : ".centre_above_one"),
                      [&scene, k, upToOne] {
                        for (int v = 0; v < kVoices; ++v)
                          if (inHalf(scene, v, upToOne))
                            k->resampleAddCentre(scene.mono.data() + 1, scene.position[v], scene.step[v], 0.7f, left,
                                                 kFrames);
                      },
                      {},
                      voices});
    }
    // The stereo scene's speeds reach 4.0; here the same 0.5-2.0 as above.
    runs.push_back({table + ".resample_add_stereo",
                    [&scene, k] {
                      for (int v = 0; v < kVoices; ++v)
                        k->resampleAddStereo(scene.stereo.data() + 2, scene.position[v], scene.step[v], 0.6f, 0.8f,
                                             left, right, kFrames);
                    },
                    {}});
    // The stereo scene's own speeds: its voices at up to one source frame
    // an output frame, and above (to 4.0), apart.
    for (bool above : {false, true})
      runs.push_back({table + (above ? ".stereo_scene_above_one" : ".stereo_scene_up_to_one"),
                      [&scene, k, above] {
                        for (int v = above ? kVoices / 2 : 0; v < (above ? kVoices : kVoices / 2); ++v)
                          k->resampleAddStereo(scene.stereo.data() + 2, scene.position[v], scene.stereoStep[v], 0.6f,
                                               0.8f, left, right, kFrames);
                      },
                      {},
                      kVoices / 2});
  }
  // The AVX2 mono kernels' two forms (mix_kernels.h) on the voices of the
  // steady scene's speeds that step between one source frame an output
  // frame and 15/7, each form in turn.
  if (duet::audio::isSupported(duet::audio::InstructionSet::Avx2Fma)) {
    const MixKernels* k = &kernelsFor(duet::audio::InstructionSet::Avx2Fma);
    for (auto form : {duet::audio::MonoForm::TwoWindows, duet::audio::MonoForm::FrameByFrame})
      runs.push_back({std::string("avx2-fma.mono_one_to_15_7.") +
                          (form == duet::audio::MonoForm::TwoWindows ? "two_windows" : "frame_by_frame"),
                      [&scene, k, form] {
                        const auto chosen = duet::audio::avx2MonoForm();
                        duet::audio::useAvx2MonoForm(form);
                        for (int v = 0; v < kVoices; ++v)
                          if (inAvx2Band(scene, v))
                            k->resampleAddMono(scene.mono.data() + 1, scene.position[v], scene.step[v], 0.6f, 0.8f,
                                               left, right, kFrames);
                        duet::audio::useAvx2MonoForm(chosen);
                      },
                      {},
                      inAvx2Band(scene)});
  }
  return runs;
}

// The kernels take turns, one run each, for `seconds`: on a shared machine
// a core's speed comes and goes (in our virtual machines the same kernel
// runs in 22 or in 32 cycles a group from one moment to the next, with
// nothing else on the core as far as the guest can see), and taking turns
// gives every kernel the quiet moments alike. The best run is the floor;
// the median, what a kernel usually gets.
// The best run of each kernel, TSC per 8 frames, by name.
std::map<std::string, double> timeKernels(const Scene& scene, double seconds) {
  std::vector<KernelRun> runs = kernelRuns(scene);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    for (KernelRun& r : runs) {
      const uint64_t start = tsc();
      r.run();
      r.cycles.push_back(tsc() - start);
    }
  } while (std::chrono::steady_clock::now() < until);
  std::map<std::string, double> best;
  for (KernelRun& r : runs) {
    const double groups = double(r.voices) * kFrames / 8;
    std::sort(r.cycles.begin(), r.cycles.end());
    best[r.name] = double(r.cycles.front()) / groups;
    std::printf("kernel.%s.best_tsc_per_8_frames %.2f\n", r.name.c_str(), best[r.name]);
    std::printf("kernel.%s.median_tsc_per_8_frames %.2f\n", r.name.c_str(),
                double(r.cycles[r.cycles.size() / 2]) / groups);
  }
  return best;
}

// Each AVX-512 loop's best run against the pipes' rate for its mix
// (pipe_mixes.h), TSC per 16 frames, and the core's clock against the TSC.
void setAgainstPipes(const std::map<std::string, double>& best, int rounds) {
  using bench::KernelForm;
  using bench::KernelPut;
  std::printf("pipes.core_cycles_per_tsc %.3f\n", 1.0 / bench::tscPerCoreCycle(rounds));
  const struct {
    const char* name;
    KernelForm form;
    KernelPut put;
    const char* run;  // the kernel run that takes only that form
  } loops[] = {
      {"mono_up_to_one_centre", KernelForm::kMonoUpToOne, KernelPut::kCentre, "avx512-fma.centre_up_to_one"},
      {"mono_two_windows_centre", KernelForm::kMonoTwoWindows, KernelPut::kCentre, "avx512-fma.centre_above_one"},
      {"mono_up_to_one_sides", KernelForm::kMonoUpToOne, KernelPut::kSides, ""},
      {"mono_two_windows_sides", KernelForm::kMonoTwoWindows, KernelPut::kSides, ""},
      {"mono_up_to_one_ramped", KernelForm::kMonoUpToOne, KernelPut::kRamped, ""},
      {"stereo_up_to_one", KernelForm::kStereoUpToOne, KernelPut::kSides, "avx512-fma.stereo_scene_up_to_one"},
      {"stereo_above_one", KernelForm::kStereoAbove, KernelPut::kSides, "avx512-fma.stereo_scene_above_one"},
  };
  for (const auto& loop : loops) {
    const double pipes = bench::pipeTscPerGroup(loop.form, loop.put, rounds);
    if (pipes <= 0) return;
    std::printf("pipes.avx512_%s.tsc_per_16_frames %.2f\n", loop.name, pipes);
    const auto measured = best.find(loop.run);
    if (measured != best.end())
      std::printf("kernel.avx512-fma.%s.best_over_pipes %.2f\n", loop.name, 2 * measured->second / pipes);
  }
}

// --- The pipes. Each probe is a straight run of independent operations:
// every FMA accumulates into one of ten registers (ten chains, more than
// an FMA's latency times its rate), every other operation writes a register
// nothing reads.
#define DUET_REPEAT4(x) x x x x
#define DUET_PROBE(name, count, body)                                                                             \
  probe(name, count, rounds, [] {                                                                                 \
    for (int i = 0; i < 1000; ++i)                                                                                \
      asm volatile(DUET_REPEAT4(body)::                                                                           \
                       : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", \
                         "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");                                  \
  })
#define F(r) "vfmadd231ps %%ymm15, %%ymm14, %%ymm" #r "\n"
#define FX(r) "vfmadd231ps %%xmm15, %%xmm14, %%xmm" #r "\n"
#define A(r) "vaddps %%ymm15, %%ymm14, %%ymm" #r "\n"
#define AX(r) "vaddps %%xmm15, %%xmm14, %%xmm" #r "\n"
#define M(r) "vmulps %%ymm15, %%ymm14, %%ymm" #r "\n"
#define U(r) "vunpcklps %%ymm15, %%ymm14, %%ymm" #r "\n"
#define UX(r) "vunpcklps %%xmm15, %%xmm14, %%xmm" #r "\n"
#define CVT(r) "vcvtdq2ps %%ymm15, %%ymm" #r "\n"
#define SHIFT(r) "vpsrld $8, %%ymm15, %%ymm" #r "\n"
#define PERM(r) "vpermps %%ymm15, %%ymm14, %%ymm" #r "\n"
#define FMA10 F(0) F(1) F(2) F(3) F(4) F(5) F(6) F(7) F(8) F(9)

template <class Body>
void probe(const char* name, int operations, int rounds, Body body) {
  const double cycles = bench::bestTscOf(rounds, body);
  std::printf("pipes.%s.tsc_per_op %.3f\n", name, cycles / (4000.0 * operations));
}

[[gnu::target("avx2,fma")]] void probePipes(int rounds) {
  DUET_PROBE("fma_ymm", 10, FMA10);
  DUET_PROBE("fma_xmm", 10, FX(0) FX(1) FX(2) FX(3) FX(4) FX(5) FX(6) FX(7) FX(8) FX(9));
  DUET_PROBE("mul_ymm", 10, M(0) M(1) M(2) M(3) M(4) M(5) M(6) M(7) M(8) M(9));
  DUET_PROBE("add_ymm", 10, A(0) A(1) A(2) A(3) A(4) A(5) A(6) A(7) A(8) A(9));
  DUET_PROBE("unpack_ymm", 10, U(0) U(1) U(2) U(3) U(4) U(5) U(6) U(7) U(8) U(9));
  DUET_PROBE("convert_ymm", 10, CVT(0) CVT(1) CVT(2) CVT(3) CVT(4) CVT(5) CVT(6) CVT(7) CVT(8) CVT(9));
  DUET_PROBE("shift_ymm", 10,
             SHIFT(0) SHIFT(1) SHIFT(2) SHIFT(3) SHIFT(4) SHIFT(5) SHIFT(6) SHIFT(7) SHIFT(8) SHIFT(9));
  DUET_PROBE("permute_ymm", 10, PERM(0) PERM(1) PERM(2) PERM(3) PERM(4) PERM(5) PERM(6) PERM(7) PERM(8) PERM(9));
  DUET_PROBE("add_and_unpack_xmm", 8, AX(0) UX(10) AX(1) UX(11) AX(2) UX(12) AX(3) UX(13));
  DUET_PROBE("add_and_unpack_ymm", 8, A(0) U(10) A(1) U(11) A(2) U(12) A(3) U(13));
  DUET_PROBE("fma_and_add_ymm", 20,
             F(0) A(10) F(1) A(11) F(2) A(12) F(3) A(13) F(4) A(10) F(5) A(11) F(6) A(12) F(7) A(13) F(8) A(10) F(9)
                 A(11));
  // The kernels' mix: about two FMAs or multiplies to an add and a shuffle.
  DUET_PROBE("fma_fma_add_unpack_ymm", 20,
             F(0) F(1) A(10) U(11) F(2) F(3) A(12) U(13) F(4) F(5) A(10) U(11) F(6) F(7) A(12) U(13) F(8) F(9) A(10)
                 U(11));
  // Four floats from an offset of one float: within a cache line, and
  // across two (as 3 in 16 of a kernel's tap loads are).
  alignas(64) static float taps[64];
  probe("load_xmm_within_line", 2, rounds, [] {
    for (int i = 0; i < 1000; ++i)
      asm volatile(DUET_REPEAT4("vmovups 4(%0), %%xmm0\n vmovups 68(%0), %%xmm1\n")::"r"(taps) : "xmm0", "xmm1");
  });
  probe("load_xmm_across_lines", 2, rounds, [] {
    for (int i = 0; i < 1000; ++i)
      asm volatile(DUET_REPEAT4("vmovups 52(%0), %%xmm0\n vmovups 116(%0), %%xmm1\n")::"r"(taps) : "xmm0", "xmm1");
  });
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_kernel_floor [--seconds S]\n");
      return 2;
    }
  }
  // The tables' first asking, which times the AVX2 mono forms once.
  const auto asked = std::chrono::steady_clock::now();
  supportedInstructionSets();
  const std::chrono::duration<double, std::micro> asking = std::chrono::steady_clock::now() - asked;
  std::printf("kernels.first_ask_us %.1f\n", asking.count());
  std::printf("kernels.avx2_mono_form %s\n",
              duet::audio::avx2MonoForm() == duet::audio::MonoForm::TwoWindows ? "two_windows" : "frame_by_frame");
  const Scene scene;
  const auto best = timeKernels(scene, seconds);
  // The probes are short: each is best of many rounds.
  const int rounds = seconds > 0.5 ? 200 : 2;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) probePipes(rounds);
  setAgainstPipes(best, 10 * rounds);
  return 0;
}
