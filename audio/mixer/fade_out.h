// A program's sound fading out to silence: asked for on one thread, followed
// frame by frame on the audio thread, and said to be over to any thread (the
// sound may then be taken out of the mix). The gain falls in a straight line
// from 1 to 0 over the frames asked for.
//
// Thread safety: ask and over from any thread; the rest on the audio thread.
#pragma once

#include <atomic>

namespace duet::audio {

class FadeOut {
 public:
  // From the next block on, the sound fades to silence over `frames` frames.
  void ask(int frames) { frames_.store(frames, std::memory_order_release); }
  bool over() const { return over_.load(std::memory_order_acquire); }

  // Audio thread, at a block's start: takes up a fade asked for since the
  // last; false once the fade is over (nothing more is to be read).
  bool begin() {
    if (over_.load(std::memory_order_relaxed)) return false;
    if (step_ == 0)
      if (const int frames = frames_.load(std::memory_order_acquire); frames > 0) step_ = 1.0f / float(frames);
    return true;
  }
  bool fading() const { return step_ != 0; }
  // The next frame's gain: 1 until a fade is taken up, then down a step a
  // frame to 0.
  float nextGain() {
    if (step_ == 0) return 1.0f;
    gain_ = gain_ > step_ ? gain_ - step_ : 0.0f;
    return gain_;
  }
  bool silent() const { return step_ != 0 && gain_ == 0; }
  void end() { over_.store(true, std::memory_order_release); }

 private:
  std::atomic<int> frames_{0};
  std::atomic<bool> over_{false};
  float step_ = 0, gain_ = 1;  // the audio thread's own
};

}  // namespace duet::audio
