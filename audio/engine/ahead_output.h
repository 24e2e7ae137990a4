// A program's own sound rendered ahead of the mix, on a thread of the
// output's own: it asks the program's callback for block after block
// (made finite, stereo and at the mixer's rate by a CallbackSource) and
// queues them (mixer/app_sound_queue.h), which the mix reads on the audio
// thread. On a system with a device, paced: each device block's frames are
// rendered just before the take that needs them, a cushion of time ahead
// that grows when a take found them late and shrinks back slowly, up to
// the lead (engine/lead_pacer.h). Rendered by hand (takes come when the
// caller likes), the queue is kept holding the lead. A slow or stalled
// callback only leaves the queue short: the mix plays that sound's missing
// frames as silence and counts them, and renders the voices on time.
//
// Thread safety: start on the caller's thread; close on any thread, the
// output's own (inside the callback) included. The callback runs on the
// output's thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/lead_pacer.h"
#include "mixer/app_sound_queue.h"
#include "mixer/callback_source.h"

namespace duet::audio {

class AheadOutput {
 public:
  struct Shape {
    CallbackSource::Fill fill = nullptr;
    void* user = nullptr;
    int channels = 2;
    uint32_t blockFrames = 256;
    int rate = 48000;         // the callback's
    int outputRate = 48000;   // the mixer's
    uint32_t leadFrames = 0;  // at the mixer's rate; at least one block's worth is kept
    // The device's block at the mixer's rate, which paces the output; 0
    // for a system rendered by hand.
    uint32_t deviceFrames = 0;
  };

  // Starts the thread, which fills the queue from then on. Null when the
  // memory or the thread cannot be had. Caller's thread.
  static std::shared_ptr<AheadOutput> start(const Shape& shape);
  ~AheadOutput() = default;
  AheadOutput(const AheadOutput&) = delete;
  AheadOutput& operator=(const AheadOutput&) = delete;

  AppSoundQueue& queue() { return queue_; }

  // No call of the callback begins once this returns. From another thread
  // it waits for the call under way (the callback's own time, no more);
  // from inside the callback, that call is the last; from inside another
  // stream's callback, the call under way may end after the close returns. What is queued then
  // fades out over `fadeFrames` in the mix (the first close's).
  void close(int fadeFrames);

 private:
  AheadOutput(const Shape& shape, uint32_t chunk, uint32_t lead);
  void run();
  void runToLead();
  void runPaced();
  void renderChunk();

  CallbackSource source_;
  AppSoundQueue queue_;
  const uint32_t chunk_;  // frames at the mixer's rate pushed at a time
  const double outputRate_;
  std::optional<LeadPacer> pacer_;
  std::vector<float> left_, right_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> finished_{false};  // the thread has left its loop
  std::atomic<std::thread::id> thread_{};
};

}  // namespace duet::audio
