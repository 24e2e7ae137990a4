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

// The temporary file is removed as soon as CreateSound returns, so the path is of no use to later
// calls. The result code is not kept: sound starts as null, and main tests the pointer.
DUET_SOUND *loadBurst(DUET_SYSTEM *system) {
  std::string path = bench::writeTemporaryWav(bench::burstFrames(1), 1, bench::kBurstRate);
  DUET_SOUND *sound = nullptr;
  if (path.empty()) return nullptr;
  DuetAudio_System_CreateSound(system, path.c_str(), DUET_SOFTWARE, nullptr, &sound);
  unlink(path.c_str());
  return sound;
}

// All six calls run between the two stamps of a start, so the time from before to after covers the
// whole sequence and not PlaySound alone.
void playLikeThePlayer(DUET_SYSTEM *system, DUET_SOUND *sound) {
  DUET_CHANNEL *channel = nullptr;
  float frequency = 0.0f;
  DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &channel);
  DuetAudio_Channel_GetFrequency(channel, &frequency);
  DuetAudio_Channel_SetVolume(channel, 1.0f);
  // Writes back the frequency just read, so the call is made without choosing a new pitch.
  DuetAudio_Channel_SetFrequency(channel, frequency);
  DuetAudio_Channel_SetMode(channel, DUET_LOOP_OFF);
  DuetAudio_System_Update(system);
}

}  // namespace

int main(int argc, char **argv) {
  DUET_SYSTEM *system = nullptr;
  unsigned int blockFrames = 0;
  int blocks = 0;
  if (DuetAudio_System_Create(&system) != DUET_OK) return 1;
  // Read first to pass the engine's own block count back unchanged with the new length.
  DuetAudio_System_GetDSPBufferSize(system, &blockFrames, &blocks);
  DuetAudio_System_SetDSPBufferSize(system, 1024, blocks);
  if (DuetAudio_System_Init(system, 32, DUET_INIT_NORMAL, nullptr) != DUET_OK) {
    std::fprintf(stderr, "duet: the engine did not start\n");
    return 1;
  }
  DUET_SOUND *sound = loadBurst(system);
  if (!sound) {
    std::fprintf(stderr, "duet: could not load the burst\n");
    DuetAudio_System_Close(system);
    return 1;
  }
  // With the defaults this takes about 41 s: 1 s of lead, then 100 pauses averaging 0.4 s. The
  // same seed repeats the same pauses.
  bench::runStartSchedule(int(bench::argumentOr(argc, argv, "starts", 100)), 1.0,
                          unsigned(bench::argumentOr(argc, argv, "seed", 1)),
                          [system, sound] { playLikeThePlayer(system, sound); });
  DuetAudio_Sound_Release(sound);
  DuetAudio_System_Close(system);
  return 0;
}
