// What the soak tests share: small sound files (written with tests/support),
// a system rendered by hand, the checks every rendered block must pass, and a
// measure of the heap that works with and without the sanitizers.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"
#include "scratch_folder.h"
#include "sound_file.h"
#include "tone.h"

namespace duet::soak {

constexpr int kOutputRate = 48000;

// The shared fixture helpers, by the names this suite's tests use.
using test_support::ScratchFolder;
using test_support::Tone;
using test_support::toneSamples;
using test_support::writeSoundFile;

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
DUET_SYSTEM* openOfflineSystem(int channels, int rate = kOutputRate);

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
