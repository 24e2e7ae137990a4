// What the soak tests share: small sound files written with libsndfile, a
// system rendered by hand, the checks every rendered block must pass, and a
// measure of the heap that works with and without the sanitizers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"

namespace duet::soak {

constexpr int kOutputRate = 48000;

// A folder of fixture files, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

// frames of amplitude * sin(2 pi hz t), the same in every channel.
std::vector<float> sine(double hz, double amplitude, int rate, int channels, int frames);
// format is a libsndfile SF_FORMAT_* value; samples are interleaved.
void writeSoundFile(const std::string& path, const std::vector<float>& samples, int rate, int channels,
                    int format);

// One short 440 Hz sine file to write: its name in a folder, its shape and
// its libsndfile format.
struct SoundFileRecipe {
  const char* name;
  int rate, channels, frames, format;
};
// Writes each file into folder; returns their paths.
std::vector<std::string> writeSineFiles(const std::string& folder, std::span<const SoundFileRecipe> recipes);

// The files the random sequences load: WAV and MP3, mono and stereo,
// several rates, and names that must fail (missing, a folder, empty).
std::vector<std::string> writeSoakFixtures(const ScratchFolder& folder);

// A system without a device: rendered by whoever holds it.
FMOD_SYSTEM* openOfflineSystem(int channels, int rate = kOutputRate);

// What a rendered block must be: no NaN, no infinity, nothing beyond [-1, 1].
struct BlockVerdict {
  bool finite = true;
  bool bounded = true;
  float peak = 0;
};
BlockVerdict inspectBlock(const float* samples, size_t count);

// Bytes the program holds on its heap right now.
size_t liveHeapBytes();

}  // namespace duet::soak
