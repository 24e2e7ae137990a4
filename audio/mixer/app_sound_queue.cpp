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

void AppSoundQueue::addTo(float* left, float* right, int frames) {
  if (!fade_.begin()) return;
  if (!primed_.load(std::memory_order_acquire)) {
    // Nothing heard yet: a stream that goes before its first block ends
    // silent at once.
    if (fade_.fading()) fade_.end();
    return;
  }
  const uint64_t at = read_.load(std::memory_order_relaxed);
  const uint64_t have = written_.load(std::memory_order_acquire) - at;
  const int n = int(std::min<uint64_t>(have, uint64_t(frames)));
  for (int i = 0; i < n; ++i) {
    const size_t slot = size_t((at + uint64_t(i)) & mask_) * 2;
    const float gain = fade_.nextGain();
    left[i] += frames_[slot] * gain;
    right[i] += frames_[slot + 1] * gain;
  }
  if (n > 0) {
    const size_t last = size_t((at + uint64_t(n) - 1) & mask_) * 2;
    lastLeft_ = frames_[last];
    lastRight_ = frames_[last + 1];
  }
  read_.store(at + uint64_t(n), std::memory_order_release);
  noteTake(at + uint64_t(n));
  if (!fade_.fading()) {
    if (n < frames) misses_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A fade that runs out of frames goes on from the last one heard, held
  // (a writer rendering just ahead of the reads may have queued fewer than
  // the fade's frames), so the sound never stops on a step.
  for (int i = n; i < frames && !fade_.silent(); ++i) {
    const float gain = fade_.nextGain();
    left[i] += lastLeft_ * gain;
    right[i] += lastRight_ * gain;
  }
  if (fade_.silent()) fade_.end();
}

// A page renders no output ahead (and its worklet's module has no clock).
void AppSoundQueue::noteTake([[maybe_unused]] uint64_t end) {
#ifndef __EMSCRIPTEN__
  const uint64_t serial = takeSerial_.load(std::memory_order_relaxed);
  takeSerial_.store(serial + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  takeAt_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  takeEnd_.store(end, std::memory_order_relaxed);
  takeSerial_.store(serial + 2, std::memory_order_release);
#endif
}

AppSoundQueue::Take AppSoundQueue::lastTake() const {
  for (;;) {
    const uint64_t before = takeSerial_.load(std::memory_order_acquire);
    Take take{takeAt_.load(std::memory_order_relaxed), takeEnd_.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before % 2 == 0 && takeSerial_.load(std::memory_order_relaxed) == before) return take;
  }
}

}  // namespace duet::audio
