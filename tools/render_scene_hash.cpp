// Renders one fixed, busy scene by hand and prints a 64-bit FNV-1a hash of
// every output sample's bits: a change that should leave the mixer's output
// alone (a move, a rename, a new dispatch) must leave this hash alone too.
// The scene touches every part of the mixer: mono and stereo samples and
// streams, looping and one-shot, 32 voices and steals past them, stops,
// seeks, pauses, volume, pan and frequency changes between blocks of
// uneven sizes. It prints one line per kernel table this processor runs
// (mixer/kernels/mix_kernels.h): its name and the hash.
// Usage: duet_render_scene_hash [blocks]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/internal_calls.h"
#include "audio_engine.h"
#include "audio_engine_render.h"
#include "scratch_folder.h"
#include "sound_file.h"
#include "tone.h"

namespace {

using duet::test_support::ScratchFolder;
using duet::test_support::Tone;
using duet::test_support::writeTone;

void check(DUET_RESULT result, const char* what) {
  if (result == DUET_OK) return;
  std::fprintf(stderr, "render_scene_hash: %s failed (%d)\n", what, result);
  std::exit(1);
}

struct Fnv1a {
  uint64_t value = 1469598103934665603ull;
  void add(const std::vector<float>& samples) {
    for (float sample : samples) {
      unsigned char bytes[sizeof sample];
      std::memcpy(bytes, &sample, sizeof sample);
      for (unsigned char byte : bytes) value = (value ^ byte) * 1099511628211ull;
    }
  }
};

struct Scene {
  DUET_SYSTEM* system = nullptr;
  DUET_SOUND* monoLoop = nullptr;
  DUET_SOUND* stereoShot = nullptr;
  DUET_SOUND* monoStream = nullptr;
  DUET_SOUND* stereoStream = nullptr;
  std::vector<DUET_CHANNEL*> voices;
};

DUET_SOUND* load(DUET_SYSTEM* system, const std::string& path, DUET_MODE mode) {
  DUET_SOUND* sound = nullptr;
  check(DuetAudio_System_CreateSound(system, path.c_str(), mode, nullptr, &sound), path.c_str());
  return sound;
}

DUET_CHANNEL* play(Scene& scene, DUET_SOUND* sound, float volume, float pan, float frequency) {
  DUET_CHANNEL* channel = nullptr;
  check(DuetAudio_System_PlaySound(scene.system, DUET_CHANNEL_FREE, sound, true, &channel), "play");
  DuetAudio_Channel_SetVolume(channel, volume);
  DuetAudio_Channel_SetPan(channel, pan);
  DuetAudio_Channel_SetFrequency(channel, frequency);
  DuetAudio_Channel_SetPaused(channel, false);
  scene.voices.push_back(channel);
  return channel;
}

// What the caller does before block `block`: a deterministic mix of starts
// (stealing once the 32 voices are busy), stops, seeks and setting changes.
void change(Scene& scene, int block) {
  DUET_SOUND* sounds[] = {scene.monoLoop,   scene.stereoShot, scene.monoLoop,
                          scene.monoStream, scene.monoLoop,   scene.stereoStream};
  if (block % 2 == 0) {
    DUET_SOUND* sound = sounds[(block / 2) % 6];
    float volume = 0.05f + 0.01f * float(block % 7);
    float pan = -1.0f + 0.125f * float(block % 17);
    float frequency = 11025.0f + 977.0f * float(block % 29);
    play(scene, sound, volume, pan, frequency);
  }
  size_t count = scene.voices.size();
  if (count == 0) return;
  DUET_CHANNEL* some = scene.voices[size_t(block * 7) % count];
  switch (block % 5) {
    case 0: DuetAudio_Channel_SetVolume(some, 0.02f * float(block % 9)); break;
    case 1: DuetAudio_Channel_SetFrequency(some, 30000.0f + 1500.0f * float(block % 11)); break;
    case 2: DuetAudio_Channel_Stop(some); break;
    case 3: DuetAudio_Channel_SetPosition(some, unsigned(block * 37) % 20000u, DUET_TIMEUNIT_PCM); break;
    case 4: DuetAudio_Channel_SetPaused(some, block % 10 == 4); break;
  }
  if (block % 13 == 0) DuetAudio_Channel_SetPan(scene.voices[size_t(block) % count], 0.3f);
  if (block % 9 == 0) DuetAudio_Channel_SetPaused(scene.voices[size_t(block * 3) % count], false);
  check(DuetAudio_System_Update(scene.system), "update");
}

uint64_t renderScene(duet::audio::InstructionSet set, int blocks) {
  ScratchFolder folder;
  Scene scene;
  check(DuetAudio_System_Create(&scene.system), "create");
  check(DuetAudio_InitWithoutDevice(scene.system, 32, 48000), "init");
  check(duet::audio::useKernels(scene.system, set), "use kernels");

  // Loud enough that the output's clamp is met now and then.
  Tone monoLoop{.hz = 441, .amplitude = 0.9, .rate = 44100, .channels = 1, .frames = 44100};
  Tone stereoShot{.hz = 1200, .amplitude = 0.7, .rightAmplitude = 0.3, .rate = 48000, .channels = 2, .frames = 30000};
  Tone monoStream{.hz = 330, .amplitude = 0.8, .rate = 22050, .channels = 1, .frames = 66150};
  Tone stereoStream{.hz = 555, .amplitude = 0.6, .rightAmplitude = 0.9, .rate = 32000, .channels = 2, .frames = 64000};
  scene.monoLoop =
      load(scene.system, writeTone(folder.path("mono_loop.wav"), monoLoop), DUET_SOFTWARE | DUET_LOOP_NORMAL);
  scene.stereoShot = load(scene.system, writeTone(folder.path("stereo_shot.wav"), stereoShot), DUET_SOFTWARE);
  scene.monoStream = load(scene.system, writeTone(folder.path("mono_stream.wav"), monoStream),
                          DUET_SOFTWARE | DUET_CREATESTREAM | DUET_LOOP_NORMAL);
  scene.stereoStream =
      load(scene.system, writeTone(folder.path("stereo_stream.wav"), stereoStream), DUET_SOFTWARE | DUET_CREATESTREAM);

  Fnv1a hash;
  const unsigned sizes[] = {512, 480, 333, 1024, 64, 1};
  std::vector<float> out;
  for (int block = 0; block < blocks; ++block) {
    change(scene, block);
    check(DuetAudio_WaitForStreams(scene.system), "wait for streams");
    unsigned frames = sizes[block % 6];
    out.assign(size_t(frames) * 2, 0.0f);
    check(DuetAudio_Render(scene.system, out.data(), frames), "render");
    hash.add(out);
  }
  check(DuetAudio_System_Close(scene.system), "close");
  return hash.value;
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 400;
  for (duet::audio::InstructionSet set : duet::audio::supportedInstructionSets())
    std::printf("%s %016" PRIx64 "\n", duet::audio::kernelsFor(set).name, renderScene(set, blocks));
  return 0;
}
