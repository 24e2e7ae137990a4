/*
 * Drives the engine through its C calls without an audio device and measures the samples it hands
 * back. A system is created, initialised and given its limiter setting on construction; sounds are
 * then loaded, played and rendered by the test, so output advances by the frames asked for. Engine
 * calls are checked with EXPECT, which records a failure and carries on. The measurements are
 * plain functions over sample vectors and share no state with the system.
 */
#include "audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace duet::audio::test {

OfflineSystem::OfflineSystem(int channels, int rate, Limiter limiter) {
  EXPECT_EQ(DuetAudio_System_Create(&system_), DUET_OK);
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system_, channels, rate), DUET_OK);
  EXPECT_EQ(DuetAudio_SetLimiter(system_, limiter == Limiter::on), DUET_OK);
}

OfflineSystem::~OfflineSystem() { close(); }

void OfflineSystem::close() {
  if (system_) {
    EXPECT_EQ(DuetAudio_System_Close(system_), DUET_OK);
  }
  // Cleared so that the destructor, or a second close, finds nothing left to close.
  system_ = nullptr;
}

DUET_SOUND* OfflineSystem::load(const std::string& path, DUET_MODE mode) {
  DUET_SOUND* sound = nullptr;
  EXPECT_EQ(DuetAudio_System_CreateSound(system_, path.c_str(), mode, nullptr, &sound), DUET_OK) << path;
  return sound;
}

DUET_CHANNEL* OfflineSystem::play(DUET_SOUND* sound, bool update, bool paused) {
  DUET_CHANNEL* channel = nullptr;
  EXPECT_EQ(DuetAudio_System_PlaySound(system_, DUET_CHANNEL_FREE, sound, paused, &channel), DUET_OK);
  if (update) {
    EXPECT_EQ(DuetAudio_System_Update(system_), DUET_OK);
  }
  return channel;
}

std::vector<float> OfflineSystem::render(int frames) {
  std::vector<float> out(size_t(frames) * 2, 12345.0f);  // junk: render must overwrite
  EXPECT_EQ(DuetAudio_Render(system_, out.data(), unsigned(frames)), DUET_OK);
  return out;
}

int OfflineSystem::sounding() const {
  // Starts at -1 so that a count left unwritten cannot pass for no voices.
  int voices = -1;
  EXPECT_EQ(DuetAudio_GetSoundingVoices(system_, &voices), DUET_OK);
  return voices;
}

std::vector<float> channelOf(const std::vector<float>& stereo, int channel) {
  std::vector<float> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + size_t(channel)];
  return out;
}

std::vector<float> join(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> out(a);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

double rms(const std::vector<float>& samples, size_t from, size_t to) {
  // The default end, SIZE_MAX, becomes the sample count here; an empty or reversed range then
  // gives 0 before the unsigned subtraction below.
  to = std::min(to, samples.size());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

double maxStep(const std::vector<float>& samples) {
  double step = 0;
  for (size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::fabs(double(samples[i]) - samples[i - 1]));
  return step;
}

double peak(const std::vector<float>& samples) {
  double most = 0;
  for (float s : samples) most = std::max(most, std::fabs(double(s)));
  return most;
}

double measuredFrequency(const std::vector<float>& samples, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // Strictly below zero, then at or above it: a run of zeros after a negative sample counts
    // once.
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // A straight line between the two samples places the crossing: -0.25 then 0.75 gives i - 1 +
      // 0.25.
      const double at = double(i - 1) + samples[i - 1] / (double(samples[i - 1]) - samples[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // Crossings bound one period fewer than their number: 11 of them spanning 1200 frames at 48000
  // Hz give 10 * 48000 / 1200 = 400 Hz.
  return (crossings - 1) * rate / (last - first);
}

bool allZero(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// The range is not clamped as in rms, so to must not pass the end of samples.
double thdPlusNoiseDb(const std::vector<float>& samples, size_t from, size_t to, double hz, int rate) {
  // Least squares on a sine and a cosine of exactly hz.
  double ss = 0, sc = 0, cc = 0, sx = 0, cx = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2.0 * M_PI * hz * double(i) / rate, s = std::sin(w), c = std::cos(w);
    ss += s * s, sc += s * c, cc += c * c, sx += s * samples[i], cx += c * samples[i];
  }
  // Solves the two normal equations for the sine's and cosine's weights. The cross term sc stays
  // in because a range of partial cycles leaves the two not quite orthogonal.
  const double det = ss * cc - sc * sc, a = (sx * cc - cx * sc) / det, b = (cx * ss - sx * sc) / det;
  double signal = 0, residual = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2.0 * M_PI * hz * double(i) / rate, fit = a * std::sin(w) + b * std::cos(w);
    signal += fit * fit, residual += (samples[i] - fit) * (samples[i] - fit);
  }
  // Both sums are powers, hence 10 and not 20: a residual of one millionth of the signal reads -60
  // dB.
  return 10.0 * std::log10(residual / signal);
}

}  // namespace duet::audio::test
