// Loads cancelled for a program that is ending: a decode in progress stops
// at its next chunk and every later creation is refused at once, with
// DUET_ERR_CANCELLED and nothing printed, until loads are allowed again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

class LoadCancel : public ::testing::Test {
 protected:
  ScratchFolder dir;
  OfflineSystem system;
  ~LoadCancel() override { DuetAudio_SetLoadsCancelled(0); }
  DUET_RESULT create(const std::string& path, DUET_MODE mode, DUET_SOUND** sound) {
    return DuetAudio_System_CreateSound(system.get(), path.c_str(), mode, nullptr, sound);
  }
};

TEST_F(LoadCancel, RefusesEveryCreationUntilAllowedAgain) {
  const std::string path = writeTone(dir.path("t.wav"), {.frames = 4800});
  DuetAudio_SetLoadsCancelled(1);
  for (DUET_MODE mode : {DUET_SOFTWARE, DUET_SOFTWARE | DUET_CREATESTREAM}) {
    DUET_SOUND* sound = nullptr;
    EXPECT_EQ(create(path, mode, &sound), DUET_ERR_CANCELLED) << "mode " << mode;
    EXPECT_EQ(sound, nullptr);
  }
  DuetAudio_SetLoadsCancelled(0);
  DUET_SOUND* sound = nullptr;
  EXPECT_EQ(create(path, DUET_SOFTWARE, &sound), DUET_OK);
}

// The file comes through a named pipe, so the decode is known to be under
// way (it has taken most of the first half) when loads are cancelled; the
// second half would decode as well as the first.
TEST_F(LoadCancel, StopsADecodeUnderWay) {
  const std::string whole = writeTone(dir.path("t.wav"), {.frames = 480000}, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string pipe = dir.path("pipe.wav");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reader goes before the writer is done: its write fails, quietly.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::ofstream out(pipe, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size() / 2)).flush();
    DuetAudio_SetLoadsCancelled(1);
    out.write(bytes.data() + bytes.size() / 2, std::streamsize(bytes.size() - bytes.size() / 2));
  });
  DUET_SOUND* sound = nullptr;
  ::testing::internal::CaptureStderr();
  const DUET_RESULT result = create(pipe, DUET_SOFTWARE, &sound);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(result, DUET_ERR_CANCELLED);
  EXPECT_EQ(sound, nullptr);
}

}  // namespace
}  // namespace duet::audio::test
