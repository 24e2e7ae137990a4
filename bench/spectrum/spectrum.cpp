// Prints, as "engine.figure value" lines:
//   duet.spectrum_512_ns     DuetAudio_GetSpectrum for 512 bands (4096
//                            frames read from the tap, windowed,
//                            transformed, gathered into bands)
//   kissfft.spectrum_512_ns  the peer: kissfft's real transform of 4096
//                            frames already in hand and their magnitudes,
//                            nothing else
//   duet.spectrum_512_over_kissfft
//   duet.tap_ns_per_block    the audio thread's copy of a 1024-frame block
//                            into the tap
//   duet.tap_share_of_block  that over the block's own time (21.3 ms at
//                            48 kHz), in percent
//   duet.tap_share_of_render that over rendering the block (32 looping
//                            voices, the tap kept), in percent; a system
//                            whose spectrum is never asked for keeps no
//                            tap and pays one load a block
// Each figure is the median of rounds interleaved with the peer's, in CPU
// time. Usage: bench_spectrum [--seconds S]
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_engine_mix.h"
#include "audio_engine_render.h"
#include "bench_clock.h"
#include "figures.h"
#include "shared/output_tap.h"
#include "wav_file.h"

namespace {

constexpr int kBands = 512;
constexpr int kFrames = 4096;
constexpr int kBlock = 1024;
constexpr int kRounds = 15;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Calls `work` `count` times and gives the CPU nanoseconds one took.
template <class Work>
double nanosecondsEach(int count, Work&& work) {
  const double start = bench::processCpuSeconds();
  for (int i = 0; i < count; ++i) work();
  return (bench::processCpuSeconds() - start) * 1e9 / count;
}

// A system rendered by hand with a sine looping on every voice, so that
// the tap holds sound and a render is a busy block.
DUET_SYSTEM* busySystem() {
  DUET_SYSTEM* system = nullptr;
  DuetAudio_System_Create(&system);
  DuetAudio_InitWithoutDevice(system, 32, 48000);
  std::vector<float> sine(44100);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(0.02 * std::sin(2 * M_PI * 441.0 * double(i) / 44100));
  const std::string file = bench::writeTemporaryWav(sine, 1, 44100);
  DUET_SOUND* sound = nullptr;
  DuetAudio_System_CreateSound(system, file.c_str(), DUET_SOFTWARE, nullptr, &sound);
  std::remove(file.c_str());
  for (int v = 0; v < 32; ++v) {
    DUET_CHANNEL* voice = nullptr;
    DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &voice);
    DuetAudio_Channel_SetMode(voice, DUET_LOOP_NORMAL);
    DuetAudio_Channel_SetFrequency(voice, 44100.0f * (0.5f + float(v) / 21.0f));
  }
  DuetAudio_System_Update(system);
  return system;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = bench::argumentOr(argc, argv, "seconds", 1.0);
  DUET_SYSTEM* system = busySystem();
  std::vector<float> block(size_t(kBlock) * 2);
  for (int i = 0; i < 64; ++i) DuetAudio_Render(system, block.data(), kBlock);

  // The peer's frames: a sine with a little noise, in hand.
  std::vector<float> frames(kFrames), bins(size_t(kFrames / 2 + 1) * 2), magnitudes(kFrames / 2 + 1);
  for (int n = 0; n < kFrames; ++n) frames[size_t(n)] = float(0.5 * std::sin(0.1 * n));
  kiss_fftr_cfg plan = kiss_fftr_alloc(kFrames, 0, nullptr, nullptr);
  std::vector<float> bands(kBands);

  // Calibrate a round's count to about seconds / kRounds.
  int count = 1;
  while (nanosecondsEach(count, [&] { DuetAudio_GetSpectrum(system, bands.data(), kBands); }) * count <
         seconds / kRounds * 1e9)
    count *= 2;

  duet::audio::OutputTap tap;
  tap.want();
  std::vector<double> ours, peer, tapped, rendered;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(nanosecondsEach(count, [&] { DuetAudio_GetSpectrum(system, bands.data(), kBands); }));
    peer.push_back(nanosecondsEach(count, [&] {
      kiss_fftr(plan, frames.data(), reinterpret_cast<kiss_fft_cpx*>(bins.data()));
      for (int b = 0; b <= kFrames / 2; ++b)
        magnitudes[size_t(b)] = std::hypot(bins[size_t(b) * 2], bins[size_t(b) * 2 + 1]);
    }));
    tapped.push_back(nanosecondsEach(count * 4, [&] { tap.write(block.data(), kBlock); }));
    rendered.push_back(
        nanosecondsEach(std::max(1, count / 4), [&] { DuetAudio_Render(system, block.data(), kBlock); }));
  }
  kiss_fftr_free(plan);
  DuetAudio_System_Close(system);

  const double blockNs = 1e9 * kBlock / 48000.0;
  bench::printFigure("duet", "spectrum_512_ns", median(ours));
  bench::printFigure("kissfft", "spectrum_512_ns", median(peer));
  bench::printFigure("duet", "spectrum_512_over_kissfft", median(ours) / median(peer));
  bench::printFigure("duet", "tap_ns_per_block", median(tapped));
  bench::printFigure("duet", "tap_share_of_block", 100 * median(tapped) / blockNs);
  bench::printFigure("duet", "tap_share_of_render", 100 * median(tapped) / median(rendered));
  return 0;
}
