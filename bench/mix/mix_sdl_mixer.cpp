// SDL2_mixer renders the voice scene at speed 1 (it has no per-channel
// speed): 32 looping channels through SDL's disk driver, writing to
// /dev/null as fast as it can. A post-mix hook counts the frames and reads
// the CPU clock, so only mixing blocks are timed.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "bench_clock.h"
#include "mix_report.h"
#include "mix_scene.h"

namespace {

using namespace bench;

struct Tally {
  std::atomic<bool> allPlaying{false}, done{false};
  long targetFrames = 0, frames = 0;
  double cpuStart = 0.0, cpuSeconds = 0.0;
};

void countBlock(void *user, Uint8 *, int bytes) {
  auto *tally = static_cast<Tally *>(user);
  if (!tally->allPlaying.load() || tally->done.load()) return;
  if (tally->cpuStart == 0.0) {  // the first full block is the warm-up
    tally->cpuStart = processCpuSeconds();
    return;
  }
  tally->frames += bytes / int(2 * sizeof(float));
  if (tally->frames < tally->targetFrames) return;
  tally->cpuSeconds = processCpuSeconds() - tally->cpuStart;
  tally->done.store(true);
}

// The scene's mono 44.1 kHz sample in the device's float stereo 48 kHz.
std::vector<Uint8> deviceSample() {
  std::vector<float> sample = sceneSample();
  SDL_AudioCVT convert;
  SDL_BuildAudioCVT(&convert, AUDIO_F32SYS, 1, kSampleRate, AUDIO_F32SYS, 2, kOutputRate);
  convert.len = int(sample.size() * sizeof(float));
  std::vector<Uint8> bytes(size_t(convert.len) * size_t(convert.len_mult));
  SDL_memcpy(bytes.data(), sample.data(), size_t(convert.len));
  convert.buf = bytes.data();
  SDL_ConvertAudio(&convert);
  bytes.resize(size_t(convert.len_cvt));
  return bytes;
}

}  // namespace

int main(int argc, char **argv) {
  const int voices = int(argumentOr(argc, argv, "voices", kSceneVoices));
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kOutputRate, AUDIO_F32SYS, 2, kBlockFrames) != 0) {
    std::fprintf(stderr, "SDL2_mixer: %s\n", SDL_GetError());
    return 1;
  }
  Mix_AllocateChannels(voices);
  std::vector<Uint8> sample = deviceSample();
  Mix_Chunk *chunk = Mix_QuickLoad_RAW(sample.data(), Uint32(sample.size()));

  Tally tally;
  tally.targetFrames = long(argumentOr(argc, argv, "seconds", 60.0) * kOutputRate);
  Mix_SetPostMix(countBlock, &tally);
  for (int i = 0; i < voices; ++i) Mix_PlayChannel(i, chunk, -1);
  tally.allPlaying.store(true);
  while (!tally.done.load()) sleepUntil(monotonicSeconds() + 0.001);

  Mix_CloseAudio();
  Mix_FreeChunk(chunk);
  SDL_Quit();
  printThroughput({"sdl_mixer", tally.frames, voices, tally.cpuSeconds});
  return 0;
}
