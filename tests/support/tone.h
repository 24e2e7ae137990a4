// Sine tones, the fixture sound of the engine's tests: easy to measure
// (level, frequency, the largest step a click must stand above).
#pragma once

#include <optional>
#include <vector>

namespace duet::test_support {

// A sine of `hz` at `amplitude` in the first channel and at
// `rightAmplitude` in every other one (the same as the first unless
// given). Left at their defaults: a second of 1 kHz at half scale, mono,
// at 48 kHz.
struct Tone {
  double hz = 1000;
  double amplitude = 0.5;
  std::optional<double> rightAmplitude = std::nullopt;
  int rate = 48000;
  int channels = 1;
  int frames = 48000;
};

// The tone's frames, interleaved.
std::vector<float> toneSamples(const Tone& tone);

}  // namespace duet::test_support
