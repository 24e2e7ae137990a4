// The fast resampling kernels (SSE2 or AVX2 on x86-64) must give what the
// portable ones give, at every pitch and phase, so the portable path that
// other processors run is the same resampler.
#include "resample_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Every path this processor can run, not just the fastest, on runs that
// reach the first or the last frame of the sound, as the runs up to a loop
// point or an end do. The sound is allocated to the frame, so a kernel that
// reads past it fails under the address sanitizer.
struct EdgeCase {
  const char* name;
  double ratio;   // source frames per output frame, negative backwards
  double start;   // in frames
  int frames;     // at most this many, fewer where the sound ends first
};

class ResamplePathsAtEdges : public ::testing::TestWithParam<EdgeCase> {};

constexpr int kEdgeSoundFrames = 600;

// Noise, or (fullScale) random +1 and -1, where the interpolator's
// intermediate values are largest and a fused path strays furthest.
std::vector<float> edgeSound(int channels, bool fullScale) {
  std::vector<float> data(size_t(kEdgeSoundFrames) * size_t(channels));
  uint32_t state = 777;
  for (float& x : data) {
    state = state * 1664525u + 1013904223u;
    x = fullScale ? (state >> 31 ? 1.0f : -1.0f) : float(int32_t(state)) / 2147483648.0f;
  }
  return data;
}

// As many of `wanted` frames as keep every tap inside the sound.
int framesInside(int64_t position, int64_t step, int wanted) {
  const int64_t one = int64_t(1) << 32;
  if (step > 0) return int(std::min<int64_t>(wanted, ((int64_t(kEdgeSoundFrames - 2) << 32) - 1 - position) / step + 1));
  if (step < 0) return int(std::min<int64_t>(wanted, (position - one) / -step + 1));
  return wanted;
}

TEST_P(ResamplePathsAtEdges, EveryPathGivesThePortableOutput) {
  const EdgeCase c = GetParam();
  const int64_t position = int64_t(std::llround(c.start * 4294967296.0));
  const int64_t step = int64_t(std::llround(c.ratio * 4294967296.0));
  const int frames = framesInside(position, step, c.frames);
  ASSERT_GT(frames, 0);
  const size_t count = size_t(frames);
  const auto paths = runnableResamplePaths();
  ASSERT_STREQ(paths[0].name, "portable");
  for (int channels : {1, 2}) {
    for (bool fullScale : {false, true}) {
      const auto data = edgeSound(channels, fullScale);
      std::vector<float> wantL(count), wantR(count);
      (channels == 1 ? paths[0].mono : paths[0].stereo)(data.data(), position, step, wantL.data(), wantR.data(),
                                                         frames);
      for (const ResamplePath& path : paths.subspan(1)) {
        std::vector<float> gotL(count, -9.0f), gotR(count, -9.0f);
        (channels == 1 ? path.mono : path.stereo)(data.data(), position, step, gotL.data(), gotR.data(), frames);
        // A path that does the portable loop's operations must match it to the bit.
        const auto agrees = [&](float got, float want) {
          return path.maxDeviation == 0.0f ? got == want : std::fabs(got - want) <= path.maxDeviation;
        };
        for (size_t i = 0; i < count; ++i) {
          ASSERT_TRUE(agrees(gotL[i], wantL[i])) << path.name << ", channels " << channels << ", full scale "
                                                 << fullScale << ", frame " << i << ": " << gotL[i] << " for "
                                                 << wantL[i];
          if (channels == 2) {
            ASSERT_TRUE(agrees(gotR[i], wantR[i])) << path.name << ", full scale " << fullScale << ", frame " << i
                                                   << ": " << gotR[i] << " for " << wantR[i];
          }
        }
      }
    }
  }
}

// Where a run is split (at a loop point, a chunk's end, a stream's pass)
// must not change a frame: a stream is held to sound bit for bit as the
// same sound decoded whole, and the two split their runs differently. So a
// path computes every frame alike, in a full vector or in the tail.
TEST_P(ResamplePathsAtEdges, SplittingARunChangesNoFrame) {
  const EdgeCase c = GetParam();
  const int64_t position = int64_t(std::llround(c.start * 4294967296.0));
  const int64_t step = int64_t(std::llround(c.ratio * 4294967296.0));
  const int frames = framesInside(position, step, c.frames);
  const size_t count = size_t(frames);
  for (const ResamplePath& path : runnableResamplePaths()) {
    for (int channels : {1, 2}) {
      const auto data = edgeSound(channels, true);
      const ResampleKernel kernel = channels == 1 ? path.mono : path.stereo;
      std::vector<float> wholeL(count), wholeR(count), splitL(count), splitR(count);
      kernel(data.data(), position, step, wholeL.data(), wholeR.data(), frames);
      const int first = frames / 3;  // leaves different tails on each side
      kernel(data.data(), position, step, splitL.data(), splitR.data(), first);
      kernel(data.data(), position + int64_t(first) * step, step, splitL.data() + first, splitR.data() + first,
             frames - first);
      EXPECT_EQ(splitL, wholeL) << path.name << ", channels " << channels;
      if (channels == 2) {
        EXPECT_EQ(splitR, wholeR) << path.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ResamplePathsAtEdges,
    ::testing::Values(EdgeCase{"ForwardFromTheFirstFrame", 1.0, 1.0, 256},
                      EdgeCase{"ForwardToTheLastFrame", 1.37, 250.3, 256},
                      EdgeCase{"ForwardSlowToTheLastFrame", 0.5, 470.75, 256},
                      EdgeCase{"ForwardFastToTheLastFrame", 2.0, 100.0, 256},
                      EdgeCase{"ForwardAtTheOutputRate", 44100.0 / 48000.0, 360.999, 256},
                      EdgeCase{"BackwardToTheFirstFrame", -1.3, 300.9, 256},
                      EdgeCase{"BackwardFromTheLastFrame", -0.75, 596.99, 256},
                      EdgeCase{"BackwardFastToTheFirstFrame", -2.0, 500.5, 256},
                      EdgeCase{"FarFasterThanRealTime", 12.7, 2.0, 256},
                      EdgeCase{"StandingStill", 0.0, 597.5, 19},
                      EdgeCase{"FewerFramesThanOneVector", 0.9, 595.2, 7},
                      EdgeCase{"OneVectorAndATail", -1.1, 20.0, 13}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duet::audio
