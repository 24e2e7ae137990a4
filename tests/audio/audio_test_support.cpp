#include "audio_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace duet::audio::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "duet-audio-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<float> toneSamples(const Tone& tone) {
  std::vector<float> samples(size_t(tone.frames) * size_t(tone.channels));
  for (int i = 0; i < tone.frames; ++i) {
    const double phase = std::sin(2.0 * M_PI * tone.hz * i / tone.rate);
    for (int c = 0; c < tone.channels; ++c)
      samples[size_t(i) * size_t(tone.channels) + size_t(c)] =
          float((c == 0 ? tone.amplitude : tone.rightAmplitude) * phase);
  }
  return samples;
}

void writeSound(const std::string& path, const std::vector<float>& samples, int rate, int channels, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const sf_count_t frames = sf_count_t(samples.size()) / channels;
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  sf_close(file);
}

std::string writeTone(const TempDir& dir, const std::string& name, const Tone& tone, int format) {
  const std::string path = dir.file(name);
  writeSound(path, toneSamples(tone), tone.rate, tone.channels, format);
  return path;
}

OfflineSystem::OfflineSystem(int channels, int rate) {
  EXPECT_EQ(FMOD_System_Create(&system_), FMOD_OK);
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system_, channels, rate), FMOD_OK);
}

OfflineSystem::~OfflineSystem() { close(); }

void OfflineSystem::close() {
  if (system_) {
    EXPECT_EQ(FMOD_System_Close(system_), FMOD_OK);
  }
  system_ = nullptr;
}

FMOD_SOUND* OfflineSystem::load(const std::string& path, FMOD_MODE mode) {
  FMOD_SOUND* sound = nullptr;
  EXPECT_EQ(FMOD_System_CreateSound(system_, path.c_str(), mode, nullptr, &sound), FMOD_OK) << path;
  return sound;
}

FMOD_CHANNEL* OfflineSystem::play(FMOD_SOUND* sound, bool update, bool paused) {
  FMOD_CHANNEL* channel = nullptr;
  EXPECT_EQ(FMOD_System_PlaySound(system_, FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
  if (update) {
    EXPECT_EQ(FMOD_System_Update(system_), FMOD_OK);
  }
  return channel;
}

std::vector<float> OfflineSystem::render(int frames) {
  std::vector<float> out(size_t(frames) * 2, 12345.0f);  // junk: render must overwrite
  EXPECT_EQ(DuetAudio_Render(system_, out.data(), unsigned(frames)), FMOD_OK);
  return out;
}

int OfflineSystem::sounding() const {
  int voices = -1;
  EXPECT_EQ(DuetAudio_GetSoundingVoices(system_, &voices), FMOD_OK);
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
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      const double at = double(i - 1) + samples[i - 1] / (double(samples[i - 1]) - samples[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

bool allZero(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

}  // namespace duet::audio::test
