// What the engine's tests share: fixture files (from tests/support), a
// system rendered by hand, and a few measurements of rendered sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"
#include "scratch_folder.h"
#include "sound_file.h"
#include "tone.h"

namespace duet::audio::test {

constexpr int kOutputRate = 48000;

// The shared fixture helpers, by the names this suite's tests use.
using test_support::ScratchFolder;
using test_support::Tone;
using test_support::toneSamples;
using test_support::writeSoundFile;
using test_support::writeTone;

// Whether an offline system's mix passes the peak limiter. The engine's
// suites hear the mix itself, with it off: it would hold every frame back
// by its look-ahead. Its own suite (limiter_render_test) shows that, on,
// the output is that very mix, delayed, while it stays below the
// threshold, and what it does above.
enum class Limiter { off, on };

// A system without a device at 48 kHz, rendered by the test itself.
class OfflineSystem {
 public:
  explicit OfflineSystem(int channels = 32, int rate = kOutputRate, Limiter limiter = Limiter::off);
  ~OfflineSystem();
  DUET_SYSTEM* get() const { return system_; }
  DUET_SOUND* load(const std::string& path, DUET_MODE mode = DUET_SOFTWARE);
  // Starts a voice on a free channel and publishes it, unless told to wait.
  DUET_CHANNEL* play(DUET_SOUND* sound, bool update = true, bool paused = false);
  // Renders the next frames, interleaved stereo.
  std::vector<float> render(int frames);
  int sounding() const;
  void close();

 private:
  DUET_SYSTEM* system_ = nullptr;
};

// One channel (0 left, 1 right) out of interleaved stereo.
std::vector<float> channelOf(const std::vector<float>& stereo, int channel);
std::vector<float> join(const std::vector<float>& a, const std::vector<float>& b);
double rms(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX);
// The largest change from one frame to the next.
double maxStep(const std::vector<float>& samples);
double peak(const std::vector<float>& samples);
// Frequency from the first and last rising zero crossings, interpolated.
double measuredFrequency(const std::vector<float>& samples, int rate);
bool allZero(const std::vector<float>& samples);
// What is left over frames [from, to) after the best-fitting sine of
// frequency hz, over that sine, in dB: THD+N.
double thdPlusNoiseDb(const std::vector<float>& samples, size_t from, size_t to, double hz, int rate = kOutputRate);

}  // namespace duet::audio::test
