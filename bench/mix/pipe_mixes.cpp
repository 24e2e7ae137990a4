#include "pipe_mixes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <x86intrin.h>
#define DUET_PIPE_PROBES 1
#endif

namespace bench {

KernelForm avx512FormOf(int channels, int64_t step) {
  constexpr int64_t kOne = int64_t(1) << 32;
  if (step <= 0) return KernelForm::kOther;
  if (channels == 2) return step <= kOne ? KernelForm::kStereoUpToOne : KernelForm::kStereoAbove;
  if (step <= kOne) return KernelForm::kMonoUpToOne;
  // As the table's fitsTheWindow(): sixteen frames' taps within 32.
  return ((int64_t(0xFFFFFFFF) + 15 * step) >> 32) + 3 < 32 ? KernelForm::kMonoTwoWindows : KernelForm::kOther;
}

#if !defined(DUET_PIPE_PROBES)
double pipeTscPerGroup(KernelForm, KernelPut, int) { return 0; }
double tscPerCoreCycle(int) { return 0; }
double tscPerNanosecond() { return 0; }
#else
namespace {

// The mixes a few operations a line, as written.
// clang-format off
// One group's operations, each writing a register of its own (zmm4 and
// up; zmm0-3 are the sources, never written). An operation that also
// reads its destination (an FMA, a permute into its table)
// reads what an operation a group or more before wrote, so no chain is
// longer than one of them. A tap's 64-byte load is at an offset of 4 or 8
// bytes, across a cache line, as fifteen in sixteen of a kernel's are; of
// a stereo frame's 32-byte loads, three in eight cross one (the offsets of
// TRANSPOSE_EIGHT), as a frame at any place of a line does; the block's
// own loads and stores are aligned, as its rows are.
#define DUET_Z(n) "%%zmm" #n
#define LD(d) "vmovups 4(%[m]), " DUET_Z(d) "\n"
#define LDY(d, at) "vmovups " #at "(%[m]), %%ymm" #d "\n"
#define INSM(d, at) "vinsertf32x8 $1, " #at "(%[m]), %%zmm1, " DUET_Z(d) "\n"
#define UNP(d) "vunpcklpd %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define SHF(d) "vshuff64x2 $0x88, %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define P1M(d) "vpermps 8(%[m]), %%zmm0, " DUET_Z(d) "\n"
#define P2M(d) "vpermt2ps 72(%[m]), %%zmm0, " DUET_Z(d) "\n"
#define P2(d) "vpermt2ps %%zmm1, %%zmm0, " DUET_Z(d) "\n"
#define MOV(d) "vmovaps %%zmm1, " DUET_Z(d) "\n"
#define SUB(d) "vsubps %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define ADD(d) "vaddps %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define MUL(d) "vmulps %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define FMA(d) "vfmadd231ps %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define FMAM(d) "vfmadd213ps 128(%[m]), %%zmm1, " DUET_Z(d) "\n"
#define ST(d) "vmovups " DUET_Z(d) ", 256(%[m])\n"
#define CMPK "vpcmpltud %%zmm1, %%zmm2, %%k1\n"
#define BLEND(d) "vpblendmd %%zmm1, %%zmm2, " DUET_Z(d) "%{%%k1%}\n"
#define PADD(d) "vpaddd %%zmm1, %%zmm2, " DUET_Z(d) "\n"
#define SRL(d) "vpsrld $8, %%zmm1, " DUET_Z(d) "\n"
#define CVT(d) "vcvtdq2ps %%zmm1, " DUET_Z(d) "\n"
#define CVTSI(d) "vcvtsi2ss %%eax, %%xmm1, %%xmm" #d "\n"
#define BCAST(d) "vbroadcastss %%xmm1, " DUET_Z(d) "\n"
// Scalar work: a frame's index (an add and a shift), and the loop's
// compare and branch (never taken).
#define IDX(r) "lea 8(%%rax), %%r" #r "\n sar $32, %%r" #r "\n"
#define BR "cmp %%rax, %%rax\n jne 9f\n"

// The polynomial (catmullRomLanes: three subtractions, five FMAs, an add
// and a multiply) and the fractions (shift, convert, scale, step).
#define POLY(a, b, c, d, e, f, g, h, i, j) SUB(a) SUB(b) SUB(c) FMA(d) FMA(e) ADD(f) FMA(g) FMA(h) MUL(i) FMA(j)
#define FRACTIONS(a, b, c, d) SRL(a) CVT(b) MUL(c) PADD(d)
#define SCALAR12 IDX(8) IDX(9) IDX(10) IDX(11) IDX(12) BR

// The loops as compiled (GCC 12, -O2; objdump of kernels/avx512.cpp).
#define MONO_UP_TO_ONE                                                       \
  CMPK BLEND(4) FRACTIONS(6, 7, 8, 9) P1M(10) P1M(11) P1M(12) P1M(13) \
      POLY(14, 15, 16, 17, 18, 19, 20, 21, 22, 23) SCALAR12
#define MONO_TWO_WINDOWS                                                                                        \
  CMPK BLEND(4) FRACTIONS(6, 7, 8, 9) LD(10) LD(11) LD(12) LD(13) P2M(10) P2M(11) P2M(12) P2M(13) \
      POLY(14, 15, 16, 17, 18, 19, 20, 21, 22, 23) SCALAR12
#define PUT_CENTRE FMAM(24) ST(24)
#define PUT_SIDES FMAM(24) ST(24) FMAM(25) ST(25)
#define PUT_RAMPED \
  CVTSI(26)        \
  BCAST(26) ADD(27) MUL(28) ADD(29) MUL(30) ADD(31) LD(24) MUL(25) ADD(24) ST(24) LD(25) MUL(26) ADD(25) ST(25)
#define STEREO_UP_TO_ONE                                                                                               \
  CMPK BLEND(4) PADD(5) PADD(6) FRACTIONS(7, 8, 9, 10) MUL(11) LD(12) LD(13) LD(14) LD(15) LD(16) LD(17) LD(18)  \
      LD(19) P2M(12) P2M(13) P2M(14) P2M(15) P2M(16) P2M(17) P2M(18) P2M(19)                                           \
          POLY(20, 21, 22, 23, 24, 25, 26, 27, 28, 29) SUB(30) SUB(31) SUB(20) FMA(21) FMA(22) ADD(23) FMA(24) FMA(25) \
              FMA(26) SCALAR12 PUT_SIDES
// Each frame's eight floats a half-register load, two frames a register,
// a 64-bit transpose (unpacks and lane shuffles), and both groups of eight
// split into the sides by a permute each.
#define TRANSPOSE_EIGHT(a, b, c, d)                                                                                \
  LDY(a, 0)                                                                                                        \
  INSM(a, 40)                                                                                                      \
  LDY(b, 64)                                                                                                       \
  INSM(b, 112)                                                                                                     \
  LDY(c, 128) INSM(c, 168) LDY(d, 192) INSM(d, 224) UNP(a) UNP(b) UNP(c) UNP(d) SHF(a) SHF(b) SHF(c) SHF(d) IDX(8) \
      IDX(9) IDX(10) IDX(11) IDX(12) IDX(13) IDX(14) IDX(15)
#define STEREO_ABOVE                                                                                \
  TRANSPOSE_EIGHT(4, 5, 6, 7)                                                                       \
  FRACTIONS(8, 9, 10, 11)                                                                           \
  POLY(12, 13, 14, 15, 16, 17, 18, 19, 20, 21)                                                      \
  TRANSPOSE_EIGHT(22, 23, 24, 25)                                                                   \
  FRACTIONS(26, 27, 28, 29) POLY(30, 31, 4, 5, 6, 7, 8, 9, 10, 11) MOV(12) MOV(13) P2(12) P2(13) BR \
      "mov 320(%[m]), %%r8\n mov 328(%[m]), %%r9\n" PUT_SIDES

// clang-format on
#define DUET_GROUPS4(x) x x x x
#define DUET_MIX_PROBE(body)                                                                                          \
  bestTscOf(rounds, [] {                                                                                              \
    static const float one = 1.0f;                                                                                    \
    alignas(64) static float memory[128];                                                                             \
    asm volatile(                                                                                                     \
        "vbroadcastss %[one], %%zmm1\n vbroadcastss %[one], %%zmm2\n vpxord %%zmm0, %%zmm0, %%zmm0\n"                 \
        "mov $250, %%ecx\n 1:\n" DUET_GROUPS4(body) "dec %%ecx\n jnz 1b\n 9:\n"                                       \
        :                                                                                                             \
        : [m] "r"(memory), [one] "m"(one)                                                                             \
        : "rcx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "k1", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",  \
          "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "xmm16",      \
          "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", \
          "xmm29", "xmm30", "xmm31", "memory", "cc");                                                                 \
  }) / 1000.0

[[gnu::target("avx512f,avx512dq,avx512vl")]] double probeMix(KernelForm form, KernelPut put, int rounds) {
  switch (form) {
    case KernelForm::kMonoUpToOne:
      if (put == KernelPut::kCentre) return DUET_MIX_PROBE(MONO_UP_TO_ONE PUT_CENTRE);
      if (put == KernelPut::kSides) return DUET_MIX_PROBE(MONO_UP_TO_ONE PUT_SIDES);
      return DUET_MIX_PROBE(MONO_UP_TO_ONE PUT_RAMPED);
    case KernelForm::kMonoTwoWindows:
      if (put == KernelPut::kCentre) return DUET_MIX_PROBE(MONO_TWO_WINDOWS PUT_CENTRE);
      if (put == KernelPut::kSides) return DUET_MIX_PROBE(MONO_TWO_WINDOWS PUT_SIDES);
      return DUET_MIX_PROBE(MONO_TWO_WINDOWS PUT_RAMPED);
    case KernelForm::kStereoUpToOne: return DUET_MIX_PROBE(STEREO_UP_TO_ONE);
    case KernelForm::kStereoAbove: return DUET_MIX_PROBE(STEREO_ABOVE);
    case KernelForm::kOther: return 0;
  }
  return 0;
}

}  // namespace

double pipeTscPerGroup(KernelForm form, KernelPut put, int rounds) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq")) return 0;
  return probeMix(form, put, rounds);
}

double tscPerCoreCycle(int rounds) {
  const double cycles = bestTscOf(rounds, [] {
    asm volatile("mov $1000, %%ecx\n 1:\n" DUET_GROUPS4(DUET_GROUPS4("add $1, %%r8\n")) "dec %%ecx\n jnz 1b\n" ::
                     : "rcx", "r8", "cc");
  });
  return cycles / 16000.0;
}

double tscPerNanosecond() {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t startTsc = __rdtsc();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
  }
  const uint64_t ticks = __rdtsc() - startTsc;
  return double(ticks) / std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

#endif

}  // namespace bench
