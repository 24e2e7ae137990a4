// Recorded blocks on their way from SDL's capture thread to the thread
// that hands them to the program: one writer, one reader, no lock, no
// wait. The writer never waits for the reader: a block that finds the
// queue full is dropped. The reader, come late, skips the oldest blocks
// past a backlog it names, so a slow reader hears what was recorded last
// rather than falling ever further behind. Both losses are counted.
//
// Thread safety: push on the writer's thread, front and pop on the
// reader's; lost on any.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace duet::audio {

class BlockQueue {
 public:
  // `slots` blocks of `samples` samples each. Caller's thread: allocates.
  BlockQueue(size_t samples, uint32_t slots) : samples_(samples), slots_(slots), data_(samples * slots) {}

  // Writer: copies one block in; false when it was dropped.
  bool push(const float* block) {
    const uint64_t at = written_.load(std::memory_order_relaxed);
    if (at - read_.load(std::memory_order_acquire) >= slots_) {
      lost_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    const float* end = block + samples_;
    std::copy(block, end, data_.begin() + ptrdiff_t(slotOf(at)));
    written_.store(at + 1, std::memory_order_release);
    return true;
  }

  // Reader: the oldest block waiting once no more than `backlog` wait
  // (the older ones skipped), or null when none does. It stays the
  // reader's, to scribble on too, until pop.
  float* front(uint64_t backlog) {
    const uint64_t written = written_.load(std::memory_order_acquire);
    uint64_t at = read_.load(std::memory_order_relaxed);
    if (written - at > backlog) {
      lost_.fetch_add(written - at - backlog, std::memory_order_relaxed);
      at = written - backlog;
      read_.store(at, std::memory_order_release);
    }
    return at == written ? nullptr : data_.data() + slotOf(at);
  }
  void pop() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  uint32_t slots() const { return slots_; }
  // Any thread: blocks dropped or skipped so far.
  uint64_t lost() const { return lost_.load(std::memory_order_relaxed); }

 private:
  size_t slotOf(uint64_t block) const { return size_t(block % slots_) * samples_; }

  const size_t samples_;
  const uint32_t slots_;
  std::vector<float> data_;
  std::atomic<uint64_t> written_{0}, read_{0}, lost_{0};
};

}  // namespace duet::audio
