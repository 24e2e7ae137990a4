#include "engine/spectrum_analyser.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace duet::audio {
namespace {

constexpr int kShortestTransform = 4096;

int transformFrames(int bands) {
  int frames = kShortestTransform;
  while (frames < 2 * bands) frames *= 2;
  return frames;
}

// The flat-top window's coefficients (the usual five-term set, whose
// scalloping loss is under 0.01 dB).
float flatTop(int n, int frames) {
  constexpr double a[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
  const double x = 2.0 * std::numbers::pi * double(n) / double(frames - 1);
  return float(a[0] - a[1] * std::cos(x) + a[2] * std::cos(2 * x) - a[3] * std::cos(3 * x) + a[4] * std::cos(4 * x));
}

}  // namespace

SpectrumAnalyser::~SpectrumAnalyser() { kiss_fftr_free(plan_); }

bool SpectrumAnalyser::prepare(int frames) {
  if (frames == frames_) return true;
  kiss_fftr_free(plan_);
  frames_ = 0;
  plan_ = kiss_fftr_alloc(frames, 0, nullptr, nullptr);
  if (!plan_) return false;
  frames_ = frames;
  window_.resize(size_t(frames));
  windowSum_ = 0;
  for (int n = 0; n < frames; ++n) windowSum_ += window_[size_t(n)] = flatTop(n, frames);
  input_.resize(size_t(frames));
  bins_.resize(size_t(frames / 2 + 1) * 2);
  return true;
}

bool SpectrumAnalyser::analyse(OutputTap& tap, float* bands, int count) {
  tap.want();
  if (!prepare(transformFrames(count))) return false;
  tap.read(input_.data(), uint32_t(frames_));
  for (int n = 0; n < frames_; ++n) input_[size_t(n)] *= window_[size_t(n)];
  static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float));
  kiss_fftr(plan_, input_.data(), reinterpret_cast<kiss_fft_cpx*>(bins_.data()));

  // A sine of amplitude A puts A/2 of the window's sum into its bin (the
  // other half is at the negative frequency); DC and half the rate put
  // all of it in theirs.
  const int lastBin = frames_ / 2;
  std::fill(bands, bands + count, 0.0f);
  for (int bin = 0; bin <= lastBin; ++bin) {
    const float re = bins_[size_t(bin) * 2], im = bins_[size_t(bin) * 2 + 1];
    const float scale = (bin == 0 || bin == lastBin ? 1.0f : 2.0f) / windowSum_;
    const float magnitude = std::sqrt(re * re + im * im) * scale;
    // The band whose span holds the bin's frequency; the last bin, at
    // half the rate exactly, belongs to the last band.
    const int band = std::min(count - 1, int(int64_t(bin) * count / lastBin));
    bands[band] = std::max(bands[band], magnitude);
  }
  return true;
}

}  // namespace duet::audio
