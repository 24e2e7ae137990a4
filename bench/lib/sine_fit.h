// Signal-to-noise of a rendered tone against a pure sine. The residual after
// the best least-squares fit of amplitude and phase is the noise: the
// resampler's images and distortion, and any error in the pitch.
#pragma once

#include <vector>

namespace bench {

struct SineFit {
  double frequencyHz;  // the sine fitted
  double amplitude;
  double snrDb;  // fitted power over residual power
};

// Fits a sine of exactly `frequencyHz` to `signal` (sampled at `rate`).
SineFit fitSine(const std::vector<float> &signal, double rate, double frequencyHz);

// Fits the best sine within `searchHz` of `nearHz`: its SNR leaves out a pitch
// error and shows the interpolation noise alone.
SineFit fitBestSine(const std::vector<float> &signal, double rate, double nearHz, double searchHz);

// Channel `channel` of `frames` frames of interleaved stereo, from frame `first`.
std::vector<float> stereoChannel(const std::vector<float> &interleaved, long first, long frames, int channel);

}  // namespace bench
