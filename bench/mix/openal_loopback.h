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
  // Float stereo at `rate`, HRTF off, its output limiter (ALC_SOFT_output_
  // limiter; off by default for float output) as asked. Check ready() before use.
  explicit OpenalLoopback(int rate, bool outputLimiter = false);
  ~OpenalLoopback();
  OpenalLoopback(const OpenalLoopback &) = delete;
  OpenalLoopback &operator=(const OpenalLoopback &) = delete;

  bool ready() const { return context_ != nullptr; }

  // The index of the first resampler whose name contains one of `names`
  // (case-insensitive, in order of preference), or -1.
  int findResampler(const std::vector<std::string> &names) const;
  std::string resamplerName(int index) const;

  // A float buffer of `sample` (mono, or interleaved stereo) at `rate`.
  ALuint makeBuffer(const std::vector<float> &sample, int rate, int channels = 1);

  // A looping source of `buffer` at `pitch` with resampler `resampler`, playing.
  ALuint playLooping(ALuint buffer, double pitch, int resampler);

  // A source of `buffer`, looping, with resampler `resampler`, not playing.
  ALuint newSource(ALuint buffer, int resampler);
  // Sets its pitch, gain and pan (-1 left to +1 right, from a position on
  // a unit circle around the listener, so distance leaves the gain alone;
  // a stereo buffer ignores it) and plays it from the start.
  static void playFromStart(ALuint source, double pitch, float gain, float pan);

  void render(float *interleavedStereo, int frames);

  void stopAll();

 private:
  ALCdevice *device_ = nullptr;
  ALCcontext *context_ = nullptr;
  void(ALC_APIENTRY *renderSamples_)(ALCdevice *, ALCvoid *, ALCsizei) = nullptr;
  std::vector<ALuint> sources_, buffers_;
};

}  // namespace bench
