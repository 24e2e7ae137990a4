// Our mixer renders the voice scene through its own render call, with no
// device: the very function the audio thread runs.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"
#include "mixer/kernels/mix_kernels.h"
#include "mix_harness.h"
#include "figures.h"
#include "mix_scene.h"
#include "wav_file.h"

namespace {

using namespace bench;

// A system without a device, with `speeds.size()` looping voices of the
// sample in `path` playing at those speeds; null on failure.
FMOD_SYSTEM *playLooping(const std::string &path, const std::vector<double> &speeds) {
  FMOD_SYSTEM *system = nullptr;
  FMOD_SOUND *sound = nullptr;
  if (FMOD_System_Create(&system) != FMOD_OK ||
      DuetAudio_InitWithoutDevice(system, kSceneVoices, kOutputRate) != FMOD_OK ||
      FMOD_System_CreateSound(system, path.c_str(), FMOD_SOFTWARE, nullptr, &sound) != FMOD_OK)
    return nullptr;
  for (double speed : speeds) {
    FMOD_CHANNEL *channel = nullptr;
    float frequency = 0.0f;
    FMOD_System_PlaySound(system, FMOD_CHANNEL_FREE, sound, 1, &channel);
    FMOD_Channel_GetFrequency(channel, &frequency);
    FMOD_Channel_SetFrequency(channel, float(frequency * speed));
    FMOD_Channel_SetMode(channel, FMOD_LOOP_NORMAL);
    FMOD_Channel_SetPaused(channel, 0);
  }
  FMOD_System_Update(system);
  return system;
}

bool measure(const std::vector<float> &sample, const std::vector<double> &speeds,
             const std::function<void(FMOD_SYSTEM *)> &measurement) {
  std::string path = writeTemporaryWav(sample, 1, kSampleRate);
  FMOD_SYSTEM *system = path.empty() ? nullptr : playLooping(path, speeds);
  if (!path.empty()) unlink(path.c_str());
  if (!system) {
    std::fprintf(stderr, "duet: could not set up the engine\n");
    return false;
  }
  measurement(system);
  FMOD_System_Close(system);
  return true;
}

RenderBlock renderOf(FMOD_SYSTEM *system) {
  return [system](float *out, int frames) { DuetAudio_Render(system, out, unsigned(frames)); };
}

}  // namespace

int main(int argc, char **argv) {
  const long sceneFrames = long(argumentOr(argc, argv, "seconds", 60.0) * kOutputRate);
  const int sceneVoices = int(argumentOr(argc, argv, "voices", kSceneVoices));
  const double minCpuSeconds = argumentOr(argc, argv, "min-cpu-seconds", 0);
  std::vector<double> speeds;
  for (int i = 0; i < sceneVoices; ++i) speeds.push_back(sceneSpeed(i, sceneVoices));
  // The kernels the mixer runs on this processor (chosen through CPUID).
  std::printf("duet.kernel %s\n", duet::audio::processorKernels().name);
  bool ok = measure(sceneSample(), speeds, [&](FMOD_SYSTEM *system) {
    measureThroughput("duet", sceneVoices, sceneFrames, renderOf(system), minCpuSeconds);
  });
  ok = measure(probeSine(), {kProbeSpeed},
               [](FMOD_SYSTEM *system) { measureProbeQuality("duet", renderOf(system)); }) && ok;
  return ok ? 0 : 1;
}
