// The fast resampling kernels (SSE2 on x86-64) must give what the portable
// ones give, at every pitch and phase, so the portable path that other
// processors run is the same resampler.
#include "resample_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace duet::audio {
namespace {

struct KernelCase {
  double ratio;     // source frames per output frame
  double start;     // in frames
  int frames;       // odd counts leave a tail after the groups of four
};

class ResampleKernels : public ::testing::TestWithParam<KernelCase> {
 protected:
  static std::vector<float> noise(size_t count) {
    std::vector<float> data(count);
    uint32_t state = 12345;
    for (float& x : data) {
      state = state * 1664525u + 1013904223u;
      x = float(int32_t(state)) / 2147483648.0f;
    }
    return data;
  }
};

TEST_P(ResampleKernels, FastAndPortableAgree) {
  const KernelCase c = GetParam();
  constexpr int kSourceFrames = 4000;
  const int64_t position = int64_t(std::llround(c.start * 4294967296.0));
  const int64_t step = int64_t(std::llround(c.ratio * 4294967296.0));
  for (int channels : {1, 2}) {
    const auto data = noise(size_t(kSourceFrames) * size_t(channels));
    std::vector<float> fastL(size_t(c.frames)), fastR(size_t(c.frames)), portL(size_t(c.frames)),
        portR(size_t(c.frames));
    if (channels == 1) {
      resampleFastMono(data.data(), position, step, fastL.data(), nullptr, c.frames);
      resamplePortableMono(data.data(), position, step, portL.data(), nullptr, c.frames);
    } else {
      resampleFastStereo(data.data(), position, step, fastL.data(), fastR.data(), c.frames);
      resamplePortableStereo(data.data(), position, step, portL.data(), portR.data(), c.frames);
    }
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_NEAR(fastL[size_t(i)], portL[size_t(i)], 1e-6) << "channels " << channels << " frame " << i;
      if (channels == 2) {
        ASSERT_NEAR(fastR[size_t(i)], portR[size_t(i)], 1e-6) << "frame " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pitches, ResampleKernels,
                         ::testing::Values(KernelCase{1.0, 1.0, 256}, KernelCase{0.5, 10.25, 255},
                                           KernelCase{1.37, 3.7, 253}, KernelCase{2.0, 1.0, 256},
                                           KernelCase{0.0, 100.5, 7}, KernelCase{-1.3, 3000.9, 250},
                                           KernelCase{12.7, 2.0, 250}, KernelCase{44100.0 / 48000.0, 1.999, 3}));

}  // namespace
}  // namespace duet::audio
