// The newest frames the mix sent to the output, kept for an analysis on
// another thread (the spectrum of what plays): each frame as the mean of
// its two sides, in a ring of the last kFrames. It keeps nothing until a
// reader first wants it, so a system whose spectrum is never asked for
// pays one load a block.
//
// Thread safety: one writer, the audio thread (write is real-time safe: a
// copy into memory made with the tap, no lock or allocation); any number
// of readers on other threads, each copying out what it needs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace duet::audio {

class OutputTap {
 public:
  // Twice the longest window read (16384 frames): a reader copies a window
  // while the writer goes on, and the half it keeps clear is 0.34 s of
  // output at 48 kHz, where a copy takes microseconds.
  static constexpr uint32_t kFrames = 32768;
  static constexpr uint32_t kLongestRead = kFrames / 2;

  OutputTap() : ring_(new std::atomic<float>[kFrames]) {
    for (uint32_t i = 0; i < kFrames; ++i) ring_[i].store(0.0f, std::memory_order_relaxed);
  }

  // Any thread: keep the output from the next block on.
  void want() { wanted_.store(true, std::memory_order_relaxed); }

  // Audio thread: appends `frames` frames of interleaved stereo, once
  // wanted.
  void write(const float* stereo, uint32_t frames) {
    if (!wanted_.load(std::memory_order_relaxed)) return;
    const uint64_t at = written_.load(std::memory_order_relaxed);
    // In the ring's two runs, so that neither wraps inside its loop.
    const uint32_t start = uint32_t(at & (kFrames - 1));
    const uint32_t first = std::min(frames, kFrames - start);
    keep(stereo, ring_.get() + start, first);
    keep(stereo + 2 * size_t(first), ring_.get(), frames - first);
    written_.store(at + frames, std::memory_order_release);
  }

  // Any thread: the newest `frames` frames (at most kLongestRead), oldest
  // first; frames from before the first write read as silence. Should the
  // writer overtake the copy (a reader held up for a third of a second),
  // it copies again.
  void read(float* out, uint32_t frames) const {
    for (;;) {
      const uint64_t end = written_.load(std::memory_order_acquire);
      const uint64_t begin = end - frames;  // wraps below 0 for the unwritten past, which is zeros
      for (uint32_t i = 0; i < frames; ++i) out[i] = ring_[(begin + i) & (kFrames - 1)].load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (written_.load(std::memory_order_relaxed) - end <= kFrames - frames) return;
    }
  }

  // Any thread: frames written so far.
  uint64_t framesWritten() const { return written_.load(std::memory_order_acquire); }

 private:
  static void keep(const float* stereo, std::atomic<float>* to, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i)
      to[i].store((stereo[2 * i] + stereo[2 * i + 1]) * 0.5f, std::memory_order_relaxed);
  }

  std::unique_ptr<std::atomic<float>[]> ring_;
  std::atomic<uint64_t> written_{0};
  std::atomic<bool> wanted_{false};
};

}  // namespace duet::audio
