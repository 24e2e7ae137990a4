#include "mix_scene.h"

#include <cmath>

namespace bench {

double sceneSpeed(int index, int count) {
  if (count < 2) return 1.0;
  return 0.5 + 1.5 * double(index) / double(count - 1);
}

std::vector<float> sceneSample() {
  const double partialsHz[] = {220.0, 331.0, 447.0, 1013.0, 2750.0};
  std::vector<float> sample(kSampleRate);
  for (int i = 0; i < kSampleRate; ++i) {
    double t = double(i) / kSampleRate, value = 0.0;
    for (double hz : partialsHz) value += std::sin(2.0 * M_PI * hz * t);
    sample[i] = float(0.15 * value);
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
