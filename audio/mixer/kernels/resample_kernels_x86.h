// The x86-64 resampling kernels, for resample_kernels.cpp to choose among.
// Same contract as the portable ones (resample_kernels.h). Real-time.
#pragma once

#include <cstdint>

namespace duet::audio {

#if defined(__SSE2__)
void resampleSse2Mono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleSse2Stereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define DUET_HAVE_AVX2_KERNELS 1
// Only on a processor with AVX2 and FMA (processorHasAvx2AndFma()).
void resampleAvx2Mono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleAvx2Stereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleAddAvx2Mono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                         float* mixLeft, float* mixRight, int frames);
// Only where processorHasAvx512(): sixteen mono frames at once, the same
// output as the AVX2 kernels to the bit (resample_kernels_avx512.cpp).
void resampleAvx512Mono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleAddAvx512Mono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                           float* mixLeft, float* mixRight, int frames);
// One frame as those kernels compute it (catmullRomFused, with the
// processor's FMA instructions).
float catmullRomAvx2(float xm1, float x0, float x1, float x2, float t);
#endif

}  // namespace duet::audio
