// SDL2_mixer's press-to-sound: Mix_PlayChannel of a preloaded burst, through
// SDL's PulseAudio driver with 1024-frame blocks.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <vector>

#include "figures.h"
#include "start_schedule.h"

int main(int argc, char **argv) {
  using namespace bench;
  // The final 0 means no overwriting: a driver already named in the environment wins.
  SDL_setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kBurstRate, AUDIO_F32SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "SDL2_mixer: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<float> burst = burstFrames(2);
  // The chunk points into burst without copying or converting it, so burst must outlive the chunk
  // and already have the device's format: hence two channels of floats at kBurstRate.
  Mix_Chunk *chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(burst.data()), Uint32(burst.size() * sizeof(float)));
  runStartSchedule(int(argumentOr(argc, argv, "starts", 100)), 1.0, unsigned(argumentOr(argc, argv, "seed", 1)),
                   [chunk] { Mix_PlayChannel(-1, chunk, 0); });
  // Closing the device first stops the mixing, so nothing is reading the chunk when it is freed.
  Mix_CloseAudio();
  Mix_FreeChunk(chunk);
  SDL_Quit();
  return 0;
}
