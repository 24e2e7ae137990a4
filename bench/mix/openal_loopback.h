// OpenAL Soft as a peer: a loopback device renders into our buffer on demand,
// so it is timed exactly like our own render call, with no device or thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

namespace bench {

class OpenalLoopback {
 public:
  // Float stereo at `rate`, HRTF off. Check ready() before use.
  explicit OpenalLoopback(int rate);
  ~OpenalLoopback();
  OpenalLoopback(const OpenalLoopback &) = delete;
  OpenalLoopback &operator=(const OpenalLoopback &) = delete;

  bool ready() const { return context_ != nullptr; }

  // The index of the first resampler whose name contains one of `names`
  // (case-insensitive, in order of preference), or -1.
  int findResampler(const std::vector<std::string> &names) const;
  std::string resamplerName(int index) const;

  // A mono float buffer of `sample` at `rate`.
  ALuint makeBuffer(const std::vector<float> &sample, int rate);

  // A looping source of `buffer` at `pitch` with resampler `resampler`, playing.
  ALuint playLooping(ALuint buffer, double pitch, int resampler);

  void render(float *interleavedStereo, int frames);

  void stopAll();

 private:
  ALCdevice *device_ = nullptr;
  ALCcontext *context_ = nullptr;
  void(ALC_APIENTRY *renderSamples_)(ALCdevice *, ALCvoid *, ALCsizei) = nullptr;
  std::vector<ALuint> sources_, buffers_;
};

}  // namespace bench
