// The application's own sound on its way to a browser page's audio
// worklet (worklet_mixer.cpp): what the page's thread has rendered ahead,
// queued for the mix.
//
// Thread: the worklet's one thread; the page's messages write, the mix
// reads, in turn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace duet::audio {

// The application's sound queued ahead, at most: about 0.7 s at 48 kHz,
// twice the most the page keeps ahead (web_audio_output.cpp).
inline constexpr uint32_t kQueueFrames = 32768;

// The application's sound as the page sends it, interleaved stereo at the
// mixer's rate, on a timeline of its own: the page writes frames from
// where it last stopped, the mix reads a quantum at a time from where it
// has got to. A quantum that finds too few (the page's thread came late)
// plays silence where they are missing, and is counted, so the page keeps
// further ahead; frames that then come for a moment already played are
// dropped, so the sound is not heard late from then on.
class SoundQueue {
 public:
  // Both made once, here: nothing is allocated on the audio thread later.
  SoundQueue() : frames_(size_t(kQueueFrames) * 2), staging_(size_t(kQueueFrames) * 2) {}

  // Where the next `count` frames go; null when they do not fit.
  float* space(uint32_t count) {
    if (count > kQueueFrames || written_ + count > played_ + kQueueFrames) return nullptr;
    staged_ = count;
    return staging_.data();
  }
  void commit() {
    for (uint32_t i = 0; i < staged_; ++i) {
      const uint64_t t = written_ + i;
      if (t < played_) continue;
      const size_t at = size_t(t % kQueueFrames) * 2;
      frames_[at] = staging_[2 * size_t(i)];
      frames_[at + 1] = staging_[2 * size_t(i) + 1];
    }
    written_ += staged_;
    staged_ = 0;
  }
  // `count` frames into `samples` (zeroed before): those not yet written
  // stay silent.
  void read(float* samples, uint32_t count) {
    const uint64_t have = written_ > played_ ? std::min<uint64_t>(count, written_ - played_) : 0;
    for (uint64_t i = 0; i < have; ++i) {
      const size_t at = size_t((played_ + i) % kQueueFrames) * 2;
      samples[2 * i] = frames_[at];
      samples[2 * i + 1] = frames_[at + 1];
    }
    if (have < count) ++underruns_;
    played_ += count;
  }
  // The timeline's frames the mix has played, and how often it ran dry.
  uint64_t played() const { return played_; }
  uint64_t underruns() const { return underruns_; }
  // Afresh, from frame 0 of a new timeline, none of it yet late.
  void restart() { written_ = played_ = underruns_ = 0; }

 private:
  std::vector<float> frames_;
  std::vector<float> staging_;
  uint32_t staged_ = 0;
  uint64_t written_ = 0, played_ = 0, underruns_ = 0;
};

}  // namespace duet::audio
