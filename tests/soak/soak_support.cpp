/*
 * Gives the soak tests their surroundings: sound files to load, an engine system without a device,
 * a check of rendered samples and a reading of the heap in use. The heap figure comes from the
 * sanitizer's runtime in sanitizer builds and from mallinfo2 otherwise, so compare only readings
 * taken within one build.
 */
#include "soak_support.h"

#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// The sanitizers keep their own heap, which mallinfo2 does not see; their
// runtimes answer for it instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUET_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUET_SANITIZER_HEAP 1
#endif
#endif
#ifdef DUET_SANITIZER_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace duet::soak {

std::vector<std::string> writeSineFiles(const std::string& folder, std::span<const SoundFileRecipe> recipes) {
  std::vector<std::string> paths;
  for (const SoundFileRecipe& recipe : recipes) {
    const std::string path = (std::filesystem::path(folder) / recipe.name).string();
    const Tone tone{
        .hz = 440, .amplitude = 0.8, .rate = recipe.rate, .channels = recipe.channels, .frames = recipe.frames};
    paths.push_back(test_support::writeTone(path, tone, recipe.format));
  }
  return paths;
}

std::vector<std::string> writeSoakFixtures(const ScratchFolder& folder) {
  static constexpr SoundFileRecipe kFixtures[] = {
      {"short_mono.wav", 44100, 1, 2000, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"stereo_float.wav", 48000, 2, 6000, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"low_rate.wav", 8000, 1, 400, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"call.mp3", 44100, 1, 4410, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {"stereo.mp3", 48000, 2, 4800, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  std::vector<std::string> names = writeSineFiles(folder.path(""), kFixtures);
  // Beside the readable files go three bad paths: one where nothing exists, a folder with a sound
  // file's name, and a file of no bytes.
  names.push_back(folder.path("missing.wav"));
  std::filesystem::create_directories(folder.path("folder.wav"));
  names.push_back(folder.path("folder.wav"));
  std::ofstream(folder.path("empty.mp3")).flush();
  names.push_back(folder.path("empty.mp3"));
  return names;
}

DUET_SYSTEM* openOfflineSystem(int channels, int rate) {
  DUET_SYSTEM* system = nullptr;
  // A failure throws, so a caller that gets a system back has one that is already initialised.
  if (DuetAudio_System_Create(&system) != DUET_OK) throw std::runtime_error("DuetAudio_System_Create failed");
  if (DuetAudio_InitWithoutDevice(system, channels, rate) != DUET_OK)
    throw std::runtime_error("DuetAudio_InitWithoutDevice failed");
  return system;
}

BlockVerdict inspectBlock(const float* samples, size_t count) {
  BlockVerdict verdict;
  for (size_t i = 0; i < count; ++i) {
    const float sample = samples[i];
    if (!std::isfinite(sample)) {
      verdict.finite = false;
      // A NaN compares false with both limits and an infinity would swamp the peak, so neither
      // goes further. They leave bounded untouched, so callers must test both flags: 0.5, -1.25,
      // NaN gives not finite, not bounded, peak 1.25.
      continue;
    }
    if (sample < -1.0f || sample > 1.0f) verdict.bounded = false;
    verdict.peak = std::max(verdict.peak, std::fabs(sample));
  }
  return verdict;
}

size_t liveHeapBytes() {
#ifdef DUET_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // glibc counts blocks it maps directly apart from those in its arenas; without hblkhd, growth in
  // large buffers would not show.
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace duet::soak
