/*
 * Computes each frame's sine from its index, not from the frame before, so no rounding error
 * builds up, then scales it for each channel.
 */
#include "tone.h"

#include <cmath>
#include <numbers>

namespace duet::test_support {

std::vector<float> toneSamples(const Tone& tone) {
  const double otherAmplitude = tone.rightAmplitude.value_or(tone.amplitude);
  std::vector<float> samples(size_t(tone.frames) * size_t(tone.channels));
  for (int frame = 0; frame < tone.frames; ++frame) {
    // At the defaults a cycle lasts 48 frames, so frame 12 peaks at 0.5.
    const double phase = std::sin(2 * std::numbers::pi * tone.hz * frame / tone.rate);
    for (int channel = 0; channel < tone.channels; ++channel)
      samples[size_t(frame) * size_t(tone.channels) + size_t(channel)] =
          float((channel == 0 ? tone.amplitude : otherAmplitude) * phase);
  }
  return samples;
}

}  // namespace duet::test_support
