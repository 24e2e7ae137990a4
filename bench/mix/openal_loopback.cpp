/*
 * Builds a looping-source mixer on an OpenAL Soft loopback device. The constructor fetches the
 * loopback entry points, opens the device and makes its context current. The other methods' AL
 * calls act on whichever context is current, while render pulls frames straight from the device.
 * Buffers and sources are recorded as they are made: stopAll discards the sources but keeps the
 * buffers for reuse, and the destructor releases both.
 */
#include "openal_loopback.h"

#include <AL/alext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

OpenalLoopback::OpenalLoopback(int rate, bool outputLimiter) {
  // Both are extension functions, so they are looked up by name, with a null device because none
  // is open yet.
  auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  renderSamples_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !renderSamples_) {
    std::fprintf(stderr, "OpenAL Soft has no loopback device\n");
    return;
  }
  device_ = openLoopback(nullptr);
  if (!device_) return;
  // Key and value pairs ended by 0. They fix the output at two floats per frame, so render needs
  // room for 2 * frames floats.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               rate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_MONO_SOURCES,
                               64,
                               ALC_STEREO_SOURCES,
                               64,
                               ALC_OUTPUT_LIMITER_SOFT,
                               outputLimiter ? ALC_TRUE : ALC_FALSE,
                               0};
  context_ = alcCreateContext(device_, attributes);
  if (!context_ || !alcMakeContextCurrent(context_)) {
    std::fprintf(stderr, "OpenAL Soft refused float stereo at %d Hz\n", rate);
    // Nulling the context keeps ready() false; the device stays open until the destructor closes
    // it.
    if (context_) alcDestroyContext(context_);
    context_ = nullptr;
  }
}

OpenalLoopback::~OpenalLoopback() {
  // Sources go first because a buffer still attached to a source cannot be deleted. Both need the
  // context, which must stop being current before it is destroyed.
  stopAll();
  if (!buffers_.empty()) alDeleteBuffers(ALsizei(buffers_.size()), buffers_.data());
  alcMakeContextCurrent(nullptr);
  if (context_) alcDestroyContext(context_);
  if (device_) alcCloseDevice(device_);
}

int OpenalLoopback::findResampler(const std::vector<std::string> &names) const {
  if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return -1;
  auto nameOf = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
  ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
  // Names form the outer loop so preference beats index: for {"cubic", "linear"} with Linear at 1
  // and Cubic at 2, the result is 2.
  for (const std::string &wanted : names)
    for (ALint i = 0; i < count; ++i)
      if (lowerCase(nameOf(AL_RESAMPLER_NAME_SOFT, i)).find(lowerCase(wanted)) != std::string::npos) return i;
  return -1;
}

std::string OpenalLoopback::resamplerName(int index) const {
  auto nameOf = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
  return nameOf ? nameOf(AL_RESAMPLER_NAME_SOFT, index) : "";
}

ALuint OpenalLoopback::makeBuffer(const std::vector<float> &sample, int rate, int channels) {
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, sample.data(),
               ALsizei(sample.size() * sizeof(float)), rate);
  buffers_.push_back(buffer);
  return buffer;
}

ALuint OpenalLoopback::newSource(ALuint buffer, int resampler) {
  ALuint source = 0;
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, ALint(buffer));
  alSourcei(source, AL_LOOPING, AL_TRUE);
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  // A negative index, such as findResampler's -1, leaves the default resampler in place.
  if (resampler >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
  sources_.push_back(source);
  return source;
}

void OpenalLoopback::playFromStart(ALuint source, double pitch, float gain, float pan) {
  alSourcef(source, AL_PITCH, float(pitch));
  alSourcef(source, AL_GAIN, gain);
  // A pan of 0.6 gives z = -0.8, at distance 1. The clamp keeps a pan beyond 1 from producing NaN.
  alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - pan * pan)));
  alSourcePlay(source);
}

ALuint OpenalLoopback::playLooping(ALuint buffer, double pitch, int resampler) {
  const ALuint source = newSource(buffer, resampler);
  playFromStart(source, pitch, 1.0f, 0.0f);
  return source;
}

void OpenalLoopback::render(float *interleavedStereo, int frames) {
  renderSamples_(device_, interleavedStereo, frames);
}

// Source names handed out earlier are invalid after this.
void OpenalLoopback::stopAll() {
  if (sources_.empty()) return;
  alSourceStopv(ALsizei(sources_.size()), sources_.data());
  alDeleteSources(ALsizei(sources_.size()), sources_.data());
  sources_.clear();
}

}  // namespace bench
