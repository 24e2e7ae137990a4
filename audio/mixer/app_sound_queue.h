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
// silence over the voices' 5 ms, after which the mix lets go of the queue;
// past the last frame queued, the fade goes on from that frame, held.
//
// Each read also tells when it was made and how far it read (lastTake), so
// a writer may render just ahead of the reads rather than a whole lead
// ahead (engine/lead_pacer.h).
//
// Thread safety: push, queued, the priming and lastTake belong to the
// writer; addTo to the audio thread; fadeOut, faded, released and misses
// to any thread.
#pragma once

#include <atomic>
#include <chrono>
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
  // Writer: frames pushed since the start.
  uint64_t written() const { return written_.load(std::memory_order_relaxed); }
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

  // The newest read: when it was made (steady_clock's count) and the frames
  // read since the start once it was done; at 0 before the first.
  struct Take {
    int64_t at = 0;
    uint64_t end = 0;
  };
  // Writer: the newest read (a sequence count guards the pair, so the
  // audio thread never waits: the writer tries again while it is written).
  Take lastTake() const;

 private:
  void noteTake(uint64_t end);

  std::vector<float> frames_;  // interleaved stereo
  const uint32_t mask_;
  const uint32_t lead_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic<bool> primed_{false};
  FadeOut fade_;
  std::atomic<bool> released_{false};
  std::atomic<uint64_t> misses_{0};
  float lastLeft_ = 0, lastRight_ = 0;   // the newest frame read; the audio thread's own
  std::atomic<uint64_t> takeSerial_{0};  // odd while the audio thread writes the take
  std::atomic<int64_t> takeAt_{0};
  std::atomic<uint64_t> takeEnd_{0};
};

}  // namespace duet::audio
