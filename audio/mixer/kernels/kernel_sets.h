// What each instruction set's file gives the table (kernel_table.cpp):
// its table, and the kernels a faster set's table borrows from a slower
// one. Only the kernel files include this. Real-time.
#pragma once

#include <cstdint>

#include "mixer/kernels/mix_kernels.h"

// SSE2 is in every x86-64 processor, the floor there; AVX2 and AVX-512 are
// compiled function by function (the target attribute) and run only where
// the processor has them. WebAssembly built with its 128-bit vectors
// (-msimd128, as the browser tree is) has the SSE2 table too: emscripten's
// SSE2 header gives each intrinsic in those vectors, the same operations on
// the same lanes, so the table gives the portable one's output to the bit
// there as well; a browser that runs the page at all runs them. Advanced
// SIMD (NEON) with its fused multiply-add is in every 64-bit ARM processor,
// so there its table is always chosen. Elsewhere the portable table is all
// there is.
#if defined(__x86_64__) && defined(__GNUC__)
#define DUET_HAVE_X86_64_KERNELS 1
#endif
#if defined(DUET_HAVE_X86_64_KERNELS) || defined(__wasm_simd128__)
#define DUET_HAVE_SSE2_KERNELS 1
#endif
#if defined(__aarch64__) && defined(__GNUC__)
#define DUET_HAVE_NEON_KERNELS 1
#endif

namespace duet::audio {

// portable.cpp: the loops as written, for any processor.
extern const MixKernels kPortableKernels;
void resamplePortableMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void addRampedPortable(const float* in, float* out, int frames, float gain, float delta);
void addSteadyStereoPortable(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames,
                             float gainLeft, float gainRight);
void addSteadyMonoPortable(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                           float gainRight);
void addGainedFramePortable(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight);
void addSteadyCentrePortable(const float* in, float* out, int frames, float gain);
void addGainedSamplePortable(float y, float gain, float* mix);
void addGainedStereoFramePortable(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                                  float* mixRight);
void interleaveClampedPortable(const float* left, const float* right, float* out, int frames);
void clearBlockPortable(float* accumulator, int frames);
void addCentrePortable(const float* centre, float* left, float* right, int frames);
void spreadCentrePortable(const float* centre, float* left, float* right, int frames);
void stepPeaksPortable(const float* left, const float* right, int first, int frames, float* peaks);
void holdGainsPortable(const float* peaks, int steps, float* row, int window, float* spans, float* held);
void interleaveLimitedPortable(const LimitedRun* runs, int count, float* out);
void interleaveStepsPortable(const LimitedSteps& steps, float* out);

#if defined(DUET_HAVE_SSE2_KERNELS)
// sse2.cpp
extern const MixKernels kSse2Kernels;
#endif

#if defined(DUET_HAVE_X86_64_KERNELS)

// avx2.cpp: only on a processor with AVX2 and FMA.
extern const MixKernels kAvx2FmaKernels;
void resampleAvx2Mono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleAddAvx2Mono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                         float* mixLeft, float* mixRight, int frames);
void resampleAvx2Stereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleAddAvx2Centre(const float* data, int64_t position, int64_t step, float gain, float* mixCentre, int frames);
void resampleAddAvx2Ramped(const float* data, int64_t position, int64_t step, const RampedGains& gains, float* mixLeft,
                           float* mixRight, int frames);
void addSteadyCentreAvx2Fused(const float* in, float* out, int frames, float gain);
void addGainedSampleFused(float y, float gain, float* mix);
void resampleAddAvx2Stereo(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                           float* mixLeft, float* mixRight, int frames);
float catmullRomAvx2(float xm1, float x0, float x1, float x2, float t);
void addRampedAvx2(const float* in, float* out, int frames, float gain, float delta);
void addSteadyStereoAvx2Fused(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames,
                              float gainLeft, float gainRight);
void addSteadyMonoAvx2Fused(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                            float gainRight);
void addGainedFrameFused(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight);
void addGainedStereoFrameFused(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                               float* mixRight);
void interleaveClampedAvx2(const float* left, const float* right, float* out, int frames);
void clearBlockAvx2(float* accumulator, int frames);
void addCentreAvx2(const float* centre, float* left, float* right, int frames);
void spreadCentreAvx2(const float* centre, float* left, float* right, int frames);
void stepPeaksAvx2(const float* left, const float* right, int first, int frames, float* peaks);
void interleaveLimitedAvx2(const LimitedRun* runs, int count, float* out);
void interleaveStepsAvx2(const LimitedSteps& steps, float* out);
// Times the mono kernels' two forms and keeps the faster (mix_kernels.h).
void chooseAvx2MonoForm();

// avx512.cpp: only where the processor runs AVX-512 F and DQ too.
extern const MixKernels kAvx512Kernels;
#endif

#if defined(DUET_HAVE_NEON_KERNELS)
// neon.cpp
extern const MixKernels kNeonKernels;
#endif

}  // namespace duet::audio
