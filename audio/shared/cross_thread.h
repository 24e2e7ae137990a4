// The two lock-free exchanges between the caller's thread and the audio
// thread. Neither side ever waits on a lock; the mixer's side never waits
// at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "shared/sound_data.h"

namespace duet::audio {

// Newest-value mailbox from one writer thread to one reader thread: a
// triple buffer. The writer fills its back buffer and swaps it into the
// middle; the reader swaps the middle out when it is fresh. Values the
// reader never picked up are simply overtaken, which is what settings
// want (the newest volume wins), and no queue can overflow.
//
// The swaps are sequentially consistent on purpose: releasing a sound
// relies on "the caller published its stops, then read the mixer's block
// count" and "the mixer bumped the block count, then read its mailboxes"
// not both missing each other (see Engine::collectReleased).
template <typename T>
class LatestMailbox {
 public:
  // Writer thread.
  void publish(const T& value) {
    buffers_[back_] = value;
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_seq_cst) & kIndex;
  }

  // Reader thread: true when a newer value than current() has arrived,
  // which is then current().
  bool fetch() {
    if (!(middle_.load(std::memory_order_seq_cst) & kFresh)) return false;
    front_ = middle_.exchange(front_, std::memory_order_seq_cst) & kIndex;
    return true;
  }

  // Reader thread.
  const T& current() const { return buffers_[front_]; }

 private:
  static constexpr unsigned kFresh = 4;
  static constexpr unsigned kIndex = 3;
  T buffers_[3]{};
  unsigned back_ = 0;   // writer's
  unsigned front_ = 1;  // reader's
  std::atomic<unsigned> middle_{2};
};

// A voice report written by the mixer and read by the caller's thread, as a
// sequence lock: the writer never waits; a reader that catches a write in
// progress reads again.
class ReportBoard {
 public:
  // Audio thread.
  void write(const VoiceReport& report) {
    const uint32_t seq = sequence_.load(std::memory_order_relaxed);
    sequence_.store(seq + 1, std::memory_order_relaxed);
    // Release stores keep the odd sequence ahead of every field.
    serial_.store(report.serial, std::memory_order_release);
    seekSerial_.store(report.seekSerial, std::memory_order_release);
    frame_.store(report.frame, std::memory_order_release);
    state_.store(report.state, std::memory_order_release);
    sequence_.store(seq + 2, std::memory_order_release);
  }

  // Caller's thread.
  VoiceReport read() const {
    for (;;) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      VoiceReport report;
      report.serial = serial_.load(std::memory_order_acquire);
      report.seekSerial = seekSerial_.load(std::memory_order_acquire);
      report.frame = frame_.load(std::memory_order_acquire);
      report.state = state_.load(std::memory_order_acquire);
      if (!(before & 1u) && sequence_.load(std::memory_order_relaxed) == before) return report;
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint64_t> serial_{0};
  std::atomic<uint32_t> seekSerial_{0};
  std::atomic<uint32_t> frame_{0};
  std::atomic<PlayState> state_{PlayState::Stopped};
};

}  // namespace duet::audio
