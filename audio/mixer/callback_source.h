// The application's own sound in the mix: blocks asked of a callback (a
// sound stream's listener, through the kit) on the audio thread as the mix
// needs them, made finite, taken to stereo and to the mixer's rate, and
// added to the mix bus before the peak limiter, so the limiter covers the
// voices and the application's sound together.
//
// Thread safety: made and destroyed on the caller's thread (which
// allocates the block); addTo runs on the audio thread and is real-time
// safe apart from what the callback itself does.
#pragma once

#include <cstdint>
#include <vector>

#include "mixer/fade_out.h"

namespace duet::audio {

class CallbackSource {
 public:
  // Fills `frames` frames of `channels` interleaved samples at the source's
  // rate (zeroed before the call). Audio thread.
  using Fill = void (*)(void* user, float* samples, uint32_t frames, int channels);

  CallbackSource(Fill fill, void* user, int channels, uint32_t blockFrames, int sourceRate, int outputRate);

  // Adds `frames` frames at the output rate into the two sides of the
  // bus. Audio thread.
  void addTo(float* left, float* right, int frames);

  // Caller's thread: from the next block on, the source fades to silence
  // over `frames` frames, so that taking it out does not click, and then
  // asks its callback for nothing more.
  void fadeOut(int frames) { fade_.ask(frames); }
  // Any thread: whether the fade has ended.
  bool faded() const { return fade_.over(); }

  // What a callback may write that cannot reach the mix as it is: NaN and
  // infinities are silence, anything finite past 60 dB over full scale is
  // held there (so no sum in the mixer overflows).
  static float tame(float sample);

 private:
  void nextBlock();
  void addDirect(float* left, float* right, int frames);
  void addResampled(float* left, float* right, int frames);
  void readFrame(float& left, float& right);

  const Fill fill_;
  void* const user_;
  const int channels_;
  const uint32_t blockFrames_;
  // Source frames per output frame; exactly 1 when the rates agree.
  const double step_;
  std::vector<float> block_;
  uint32_t read_;  // frames of the block used so far
  // Resampling: the frame before and the frame after the output frame, and
  // where it lies between them.
  float before_[2] = {0, 0};
  float after_[2] = {0, 0};
  double phase_ = 0;
  FadeOut fade_;
};

}  // namespace duet::audio
