// OpenAL Soft's press-to-sound: alSourcePlay of a source holding a burst,
// through its PulseAudio backend. The block length comes from the config
// file that ALSOFT_CONF names (bench/latency/openal_1024.conf).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#include <vector>

#include "figures.h"
#include "start_schedule.h"

int main(int argc, char **argv) {
  using namespace bench;
  ALCdevice *device = alcOpenDevice(nullptr);
  const ALCint attributes[] = {ALC_FREQUENCY, kBurstRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
  ALCcontext *context = device ? alcCreateContext(device, attributes) : nullptr;
  if (!context || !alcMakeContextCurrent(context)) {
    std::fprintf(stderr, "OpenAL Soft: no playback device\n");
    return 1;
  }
  std::vector<float> burst = burstFrames(1);
  ALuint buffer = 0, source = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, burst.data(), ALsizei(burst.size() * sizeof(float)), kBurstRate);
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, ALint(buffer));
  runStartSchedule(int(argumentOr(argc, argv, "starts", 100)), 1.0, unsigned(argumentOr(argc, argv, "seed", 1)),
                   [source] { alSourcePlay(source); });
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  return 0;
}
