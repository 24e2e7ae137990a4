// A sound decoded whole takes about the memory of its samples, not twice
// it: the peak of resident memory over a load of a long file (2.5 minutes
// of 48 kHz stereo, 58 MB of floats) stays within 1.25 times the decoded
// size and a few megabytes, for a WAV, whose header's count is exact, and
// for an MP3, whose count is the decoder's estimate. Each load runs in a
// child process, whose peak starts at what it holds when forked (Linux
// only: /proc/self/status).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "audio_test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUET_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUET_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace duet::audio::test {
namespace {

constexpr int kSeconds = 150;
constexpr size_t kDecodedBytes = size_t(kSeconds) * 48000 * 2 * sizeof(float);
// The decoder's own buffers, libsndfile's and the allocator's rounding.
constexpr size_t kSlackBytes = size_t(8) << 20;

// A field of /proc/self/status, in bytes.
size_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return size_t(std::stoull(line.substr(prefix.size()))) * 1024;
  return 0;
}

struct LoadPeak {
  bool loaded = false;
  size_t peakBytes = 0;  // above what the process held before the load
};

// Loads `path` whole in a child process and reports its peak.
LoadPeak peakOfLoad(const std::string& path) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    LoadPeak peak;
    {
      OfflineSystem system;
      const size_t before = statusBytes("VmRSS");
      DUET_SOUND* sound = nullptr;
      peak.loaded = DuetAudio_System_CreateSound(system.get(), path.c_str(), DUET_SOFTWARE, nullptr, &sound) == DUET_OK;
      peak.peakBytes = statusBytes("VmHWM") - before;
    }
    const bool sent = write(ends[1], &peak, sizeof peak) == ssize_t(sizeof peak);
    _exit(sent ? 0 : 1);
  }
  close(ends[1]);
  LoadPeak peak;
  const bool read_ = read(ends[0], &peak, sizeof peak) == ssize_t(sizeof peak);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return read_ ? peak : LoadPeak{};
}

struct LongFile {
  const char* test;
  const char* name;
  int format;
  friend void PrintTo(const LongFile& c, std::ostream* out) { *out << c.name; }
};

class LoadMemory : public ::testing::TestWithParam<LongFile> {};

TEST_P(LoadMemory, PeaksAtAboutTheDecodedSize) {
#if defined(DUET_SANITIZER_ALLOCATOR)
  GTEST_SKIP() << "a sanitizer's allocator copies on realloc and keeps what is freed in quarantine";
#endif
  ScratchFolder dir;
  const std::string path = dir.path(GetParam().name);
  const int frames = kSeconds * 48000;
  writeTone(path, {.hz = 440, .amplitude = 0.5, .channels = 2, .frames = frames}, GetParam().format);
  const LoadPeak peak = peakOfLoad(path);
  ASSERT_TRUE(peak.loaded);
  EXPECT_LE(peak.peakBytes, kDecodedBytes * 5 / 4 + kSlackBytes)
      << "peak " << peak.peakBytes / 1e6 << " MB for " << kDecodedBytes / 1e6 << " MB of samples";
}

INSTANTIATE_TEST_SUITE_P(Files, LoadMemory,
                         ::testing::Values(LongFile{"Wav", "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           LongFile{"Mp3", "long.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
                         [](const auto& info) { return std::string(info.param.test); });

}  // namespace
}  // namespace duet::audio::test
