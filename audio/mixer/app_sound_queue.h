// A program's own sound rendered ahead of the mix: stereo frames at the
// mixer's rate, written by the thread that asks the program for them
// (engine/ahead_output.h) and read by the mix on the audio thread, which
// never waits for them. One writer, one reader, no lock.
//
// The reader plays nothing until the writer has filled the queue to its
// lead once (the first block of a stream is not heard in pieces); from then
// on a block that finds too few frames plays those it finds and silence for
// the rest, and counts a miss: the program's sound is late, the players'
// is not. Fading out (on the program's stop) ramps what is still queued to
// silence over the voices' 5 ms, after which the mix lets go of the queue.
//
// Thread safety: push, queued and the priming belong to the writer;
// addTo to the audio thread; fadeOut, faded, released and misses to any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mixer/fade_out.h"

namespace duet::audio {

class AppSoundQueue {
 public:
  // Room for `capacity` frames (rounded up to a power of two); the reader
  // starts once `lead` are queued. Caller's thread: allocates.
  AppSoundQueue(uint32_t capacity, uint32_t lead);

  uint32_t capacity() const { return mask_ + 1; }
  uint32_t lead() const { return lead_; }

  // Writer: frames queued and not yet played; frames that fit.
  uint32_t queued() const {
    return uint32_t(written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
  }
  uint32_t room() const { return capacity() - queued(); }
  // Writer: appends `frames` frames (at most room()) of the two sides.
  void push(const float* left, const float* right, uint32_t frames);

  // Audio thread: adds the next `frames` queued frames into the two sides.
  void addTo(float* left, float* right, int frames);

  // Any thread: from the next block on, what is queued fades to silence
  // over `frames` frames; then nothing more is read.
  void fadeOut(int frames) { fade_.ask(frames); }
  bool faded() const { return fade_.over(); }
  // Audio thread, once the mix has let go of the queue for good; any
  // thread: whether it has (the queue may be freed then).
  void release() { released_.store(true, std::memory_order_release); }
  bool released() const { return released_.load(std::memory_order_acquire); }
  // Any thread: blocks since the start that found too few frames.
  uint64_t misses() const { return misses_.load(std::memory_order_relaxed); }

 private:
  std::vector<float> frames_;  // interleaved stereo
  const uint32_t mask_;
  const uint32_t lead_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic<bool> primed_{false};
  FadeOut fade_;
  std::atomic<bool> released_{false};
  std::atomic<uint64_t> misses_{0};
};

}  // namespace duet::audio
