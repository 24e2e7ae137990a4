#include "mixer/callback_source.h"

#include <algorithm>
#include <cmath>

namespace duet::audio {
namespace {

// As a decoded sample is limited: 60 dB over full scale.
constexpr float kLoudest = 1000.0f;

}  // namespace

CallbackSource::CallbackSource(Fill fill, void* user, int channels, uint32_t blockFrames, int sourceRate,
                               int outputRate)
    : fill_(fill),
      user_(user),
      channels_(channels),
      blockFrames_(blockFrames),
      step_(double(sourceRate) / double(outputRate)),
      block_(size_t(blockFrames) * size_t(channels)),
      read_(blockFrames) {}

float CallbackSource::tame(float sample) {
  return std::isfinite(sample) ? std::clamp(sample, -kLoudest, kLoudest) : 0.0f;
}

void CallbackSource::nextBlock() {
  std::fill(block_.begin(), block_.end(), 0.0f);
  fill_(user_, block_.data(), blockFrames_, channels_);
  for (float& sample : block_) sample = tame(sample);
  read_ = 0;
}

void CallbackSource::addTo(float* left, float* right, int frames) {
  if (!fade_.begin()) return;
  if (step_ == 1.0)
    addDirect(left, right, frames);
  else
    addResampled(left, right, frames);
  if (fade_.silent()) fade_.end();
}

// A mono source plays at its level on both sides, as a centred mono voice
// does; past two channels, the first two are the sides.
void CallbackSource::addDirect(float* left, float* right, int frames) {
  const int second = channels_ > 1 ? 1 : 0;
  for (int done = 0; done < frames;) {
    if (read_ == blockFrames_) nextBlock();
    const int n = int(std::min<uint32_t>(uint32_t(frames - done), blockFrames_ - read_));
    const float* in = block_.data() + size_t(read_) * size_t(channels_);
    for (int i = 0; i < n; ++i, in += channels_) {
      const float gain = fade_.nextGain();
      left[done + i] += in[0] * gain;
      right[done + i] += in[second] * gain;
    }
    read_ += uint32_t(n);
    done += n;
  }
}

void CallbackSource::readFrame(float& left, float& right) {
  if (read_ == blockFrames_) nextBlock();
  const float* in = block_.data() + size_t(read_) * size_t(channels_);
  left = in[0];
  right = in[channels_ > 1 ? 1 : 0];
  ++read_;
}

// Linear interpolation between the source's frames: enough for the rates
// a stream is asked for (44.1 kHz on a 48 kHz mix), and it never reads
// ahead, so the first block is asked for no sooner than it is needed.
void CallbackSource::addResampled(float* left, float* right, int frames) {
  for (int i = 0; i < frames; ++i) {
    while (phase_ >= 1.0) {
      phase_ -= 1.0;
      before_[0] = after_[0];
      before_[1] = after_[1];
      readFrame(after_[0], after_[1]);
    }
    const float t = float(phase_), gain = fade_.nextGain();
    left[i] += (before_[0] + (after_[0] - before_[0]) * t) * gain;
    right[i] += (before_[1] + (after_[1] - before_[1]) * t) * gain;
    phase_ += step_;
  }
}

}  // namespace duet::audio
