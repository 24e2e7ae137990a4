// The spectrum of what the output played last: the newest frames of a
// mixer's output tap (shared/output_tap.h), each the mean of its two
// sides, windowed and transformed by kissfft's real FFT, as magnitudes in
// linear bands from 0 Hz to half the output rate.
//
// The window is a flat top (five cosine terms): a sine anywhere in a bin
// reads its amplitude to within 0.01 dB, at the price of a main lobe about
// ten bins wide, so one tone lights a few neighbouring bands at a lower
// level. Band k spans [k, k + 1) band widths; its magnitude is that of its
// strongest bin, scaled so that a sine of amplitude A reads A (a
// full-scale sine 1.0) and DC reads its level. The transform is as long as
// 4096 frames (85 ms at 48 kHz) or twice the bands asked for, whichever is
// longer, so every band holds at least one bin.
//
// Thread safety: caller's thread; one analyser is one thread's at a time.
#pragma once

#include <vector>

#include "shared/output_tap.h"

struct kiss_fftr_state;

namespace duet::audio {

class SpectrumAnalyser {
 public:
  static constexpr int kMaxBands = 8192;

  SpectrumAnalyser() = default;
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // Writes `count` band magnitudes (1 to kMaxBands) into `bands`, and has
  // the tap keep the output from now on (until then it held nothing, which
  // reads as silence). False only when the transform's memory cannot be
  // had.
  bool analyse(OutputTap& tap, float* bands, int count);

 private:
  bool prepare(int frames);

  int frames_ = 0;
  kiss_fftr_state* plan_ = nullptr;
  std::vector<float> window_;
  float windowSum_ = 0;
  std::vector<float> input_;
  std::vector<float> bins_;  // interleaved real and imaginary parts, frames_ / 2 + 1 of them
};

}  // namespace duet::audio
