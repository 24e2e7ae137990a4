#include "mixer/app_sound_queue.h"

#include <algorithm>

namespace duet::audio {
namespace {

uint32_t powerOfTwoAtLeast(uint32_t frames) {
  uint32_t size = 1;
  while (size < frames) size *= 2;
  return size;
}

}  // namespace

AppSoundQueue::AppSoundQueue(uint32_t capacity, uint32_t lead)
    : frames_(size_t(powerOfTwoAtLeast(std::max(capacity, lead))) * 2),
      mask_(powerOfTwoAtLeast(std::max(capacity, lead)) - 1),
      lead_(lead) {}

void AppSoundQueue::push(const float* left, const float* right, uint32_t frames) {
  const uint64_t at = written_.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames; ++i) {
    const size_t slot = size_t((at + i) & mask_) * 2;
    frames_[slot] = left[i];
    frames_[slot + 1] = right[i];
  }
  written_.store(at + frames, std::memory_order_release);
  if (queued() >= lead_) primed_.store(true, std::memory_order_release);
}

float AppSoundQueue::nextGain() {
  if (fadeStep_ == 0) return 1.0f;
  gain_ = gain_ > fadeStep_ ? gain_ - fadeStep_ : 0.0f;
  return gain_;
}

void AppSoundQueue::addTo(float* left, float* right, int frames) {
  if (faded_.load(std::memory_order_relaxed)) return;
  if (fadeStep_ == 0)
    if (const int fade = fadeFrames_.load(std::memory_order_acquire); fade > 0) fadeStep_ = 1.0f / float(fade);
  if (!primed_.load(std::memory_order_acquire)) {
    // Nothing heard yet: a stream that goes before its first block ends
    // silent at once.
    if (fadeStep_ != 0) faded_.store(true, std::memory_order_release);
    return;
  }
  const uint64_t at = read_.load(std::memory_order_relaxed);
  const uint64_t have = written_.load(std::memory_order_acquire) - at;
  const int n = int(std::min<uint64_t>(have, uint64_t(frames)));
  for (int i = 0; i < n; ++i) {
    const size_t slot = size_t((at + uint64_t(i)) & mask_) * 2;
    const float gain = nextGain();
    left[i] += frames_[slot] * gain;
    right[i] += frames_[slot + 1] * gain;
  }
  read_.store(at + uint64_t(n), std::memory_order_release);
  // A fade that runs out of frames ends in the silence after them.
  const bool fadeOver = fadeStep_ != 0 && (gain_ == 0 || n < frames);
  if (n < frames && !fadeOver) misses_.fetch_add(1, std::memory_order_relaxed);
  if (fadeOver) faded_.store(true, std::memory_order_release);
}

}  // namespace duet::audio
