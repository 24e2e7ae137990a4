/*
 * Computes voice speeds and synthesises the sounds, each exactly one second long, so that partials
 * of whole hertz end where they began.
 */
#include "mix_scene.h"

#include <cmath>

namespace bench {

double sceneSpeed(int index, int count) {
  // A lone voice would divide by zero below.
  if (count < 2) return 1.0;
  return 0.5 + 1.5 * double(index) / double(count - 1);
}

std::vector<float> sceneSample() { return chordSample(kSampleRate, 1); }

std::vector<float> chordSample(int rate, int channels) {
  // One row per channel, so `channels` must be 1 or 2.
  const double partialsHz[2][5] = {{220.0, 331.0, 447.0, 1013.0, 2750.0}, {165.0, 277.0, 523.0, 1499.0, 3333.0}};
  std::vector<float> sample(size_t(rate) * size_t(channels));
  for (int i = 0; i < rate; ++i) {
    for (int c = 0; c < channels; ++c) {
      double t = double(i) / rate, value = 0.0;
      for (double hz : partialsHz[c]) value += std::sin(2.0 * M_PI * hz * t);
      // Five partials at 0.15 each reach 0.75 at most, within full scale.
      sample[size_t(i) * size_t(channels) + size_t(c)] = float(0.15 * value);
    }
  }
  return sample;
}

std::vector<float> probeSine() {
  std::vector<float> sine(kSampleRate);
  for (int i = 0; i < kSampleRate; ++i)
    sine[i] = float(0.5 * std::sin(2.0 * M_PI * kProbeSineHz * double(i) / kSampleRate));
  return sine;
}

}  // namespace bench
