// Our press-to-sound: the calls the sound player makes on a press (start the
// voice, set its volume, frequency and loop mode, update), through the
// engine's SDL output with 1024-frame blocks, as the program runs it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "audio_engine.h"
#include "figures.h"
#include "start_schedule.h"
#include "wav_file.h"

namespace {

// The burst reaches the engine through a file because the sound is created from a path. That file
// is unlinked whether or not the creation worked, so no run leaves one behind.
FMOD_SOUND *loadBurst(FMOD_SYSTEM *system) {
  std::string path = bench::writeTemporaryWav(bench::burstFrames(1), 1, bench::kBurstRate);
  FMOD_SOUND *sound = nullptr;
  if (path.empty()) return nullptr;
  FMOD_System_CreateSound(system, path.c_str(), FMOD_SOFTWARE, nullptr, &sound);
  unlink(path.c_str());
  return sound;
}

// This whole sequence runs between the two stamps of a start, so the cost of each call counts in
// the measured latency. The frequency is read and set back unchanged: the call is made as on a
// press, but the pitch stays the same.
void playLikeThePlayer(FMOD_SYSTEM *system, FMOD_SOUND *sound) {
  FMOD_CHANNEL *channel = nullptr;
  float frequency = 0.0f;
  FMOD_System_PlaySound(system, FMOD_CHANNEL_FREE, sound, 0, &channel);
  FMOD_Channel_GetFrequency(channel, &frequency);
  FMOD_Channel_SetVolume(channel, 1.0f);
  FMOD_Channel_SetFrequency(channel, frequency);
  FMOD_Channel_SetMode(channel, FMOD_LOOP_OFF);
  FMOD_System_Update(system);
}

}  // namespace

int main(int argc, char **argv) {
  FMOD_SYSTEM *system = nullptr;
  unsigned int blockFrames = 0;
  int blocks = 0;
  if (FMOD_System_Create(&system) != FMOD_OK) return 1;
  // The current block count is read first so that only the block length changes. Both must be
  // settled before FMOD_System_Init, which opens the output with them.
  FMOD_System_GetDSPBufferSize(system, &blockFrames, &blocks);
  FMOD_System_SetDSPBufferSize(system, 1024, blocks);
  if (FMOD_System_Init(system, 32, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) {
    std::fprintf(stderr, "duet: the engine did not start\n");
    return 1;
  }
  FMOD_SOUND *sound = loadBurst(system);
  if (!sound) {
    std::fprintf(stderr, "duet: could not load the burst\n");
    FMOD_System_Close(system);
    return 1;
  }
  // Each burst lasts 0.05 s and the pauses at least 0.3 s, so a voice has run out before the next
  // start.
  bench::runStartSchedule(int(bench::argumentOr(argc, argv, "starts", 100)), 1.0,
                          unsigned(bench::argumentOr(argc, argv, "seed", 1)),
                          [system, sound] { playLikeThePlayer(system, sound); });
  FMOD_Sound_Release(sound);
  FMOD_System_Close(system);
  return 0;
}
