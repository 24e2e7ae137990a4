// A system's life: create, buffer size, init, close, and again.
#include <gtest/gtest.h>

#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

// The size can be read and set only between create and init here: the same setter that succeeds on
// a fresh system is refused once init has run.
TEST(SystemLifecycle, BufferSizeDefaultsToOneBlockOf1024AndIsSetBeforeInit) {
  DUET_SYSTEM* system = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  unsigned length = 0;
  int buffers = 0;
  ASSERT_EQ(DuetAudio_System_GetDSPBufferSize(system, &length, &buffers), DUET_OK);
  EXPECT_EQ(length, 1024u);
  EXPECT_EQ(buffers, 2);
  EXPECT_EQ(DuetAudio_System_SetDSPBufferSize(system, 512, 4), DUET_OK);
  // The buffer count is passed as null, so a caller may ask for the length alone.
  ASSERT_EQ(DuetAudio_System_GetDSPBufferSize(system, &length, nullptr), DUET_OK);
  EXPECT_EQ(length, 512u);
  // Each refused call has one bad argument: the count 4 was accepted above with 512, and the
  // length 1024 is the default.
  EXPECT_EQ(DuetAudio_System_SetDSPBufferSize(system, 16, 4), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_SetDSPBufferSize(system, 1024, 0), DUET_ERR_INVALID_PARAM);
  ASSERT_EQ(DuetAudio_InitWithoutDevice(system, 32, 48000), DUET_OK);
  // These are the default values read at the start, so the refusal comes from the system's state
  // and not from the numbers.
  EXPECT_EQ(DuetAudio_System_SetDSPBufferSize(system, 1024, 2), DUET_ERR_INITIALIZED);
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_OK);
}

TEST(SystemLifecycle, CallsBeforeInitAreRefusedAsUninitialised) {
  DUET_SYSTEM* system = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  DUET_SOUND* sound = nullptr;
  // The path names no file, yet the result is the uninitialised error: the state is checked before
  // the file matters.
  EXPECT_EQ(DuetAudio_System_CreateSound(system, "/nonexistent.wav", DUET_SOFTWARE, nullptr, &sound),
            DUET_ERR_UNINITIALIZED);
  EXPECT_EQ(DuetAudio_System_Update(system), DUET_ERR_UNINITIALIZED);
  // Room for 32 stereo frames, two floats each.
  std::vector<float> out(64);
  EXPECT_EQ(DuetAudio_Render(system, out.data(), 32), DUET_ERR_UNINITIALIZED);
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_OK);  // closing an uninitialised system is fine
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_ERR_INVALID_HANDLE);
}

TEST(SystemLifecycle, InitChecksItsArguments) {
  DUET_SYSTEM* system = nullptr;
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  EXPECT_EQ(DuetAudio_System_Create(nullptr), DUET_ERR_INVALID_PARAM);
  // A refused init leaves the system uninitialised, which is why the valid init further down still
  // succeeds on the same handle.
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system, 0, 48000), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system, 1025, 48000), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system, 32, 100), DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_System_Init(system, 32, 0x1234u, nullptr), DUET_ERR_INVALID_PARAM);
  ASSERT_EQ(DuetAudio_InitWithoutDevice(system, 32, 44100), DUET_OK);
  // One successful init, with or without a device, shuts out both kinds.
  EXPECT_EQ(DuetAudio_InitWithoutDevice(system, 32, 44100), DUET_ERR_INITIALIZED);
  EXPECT_EQ(DuetAudio_System_Init(system, 32, DUET_INIT_NORMAL, nullptr), DUET_ERR_INITIALIZED);
  int rate = 0;
  ASSERT_EQ(DuetAudio_GetOutputRate(system, &rate), DUET_OK);
  EXPECT_EQ(rate, 44100);
  // Filled beforehand so that a call which wrote nothing would fail the comparison.
  char driver[16] = "x";
  ASSERT_EQ(DuetAudio_GetOutputDriver(system, driver, sizeof driver), DUET_OK);
  EXPECT_STREQ(driver, "none");
  EXPECT_EQ(DuetAudio_System_Close(system), DUET_OK);
}

// The player closes its system at exit and may make a new one later; it
// never releases one. Many cycles, each with a sound playing at the close,
// must neither run out of systems nor leak (the sanitizer build checks).
TEST(SystemLifecycle, CreateAndCloseCyclesStartAfreshEachTime) {
  ScratchFolder dir;
  const std::string path = writeTone(dir.path("t.wav"), {.frames = 4800});
  DUET_SYSTEM* previous = nullptr;
  DUET_CHANNEL* previousVoice = nullptr;
  for (int cycle = 0; cycle < 100; ++cycle) {
    OfflineSystem system;
    // On the first pass this only rules out null; from then on it compares with the system closed
    // just before.
    ASSERT_NE(system.get(), previous);
    DUET_CHANNEL* voice = system.play(system.load(path));
    // Only 256 of the 4800 frames are rendered, so the voice is still playing when the system goes
    // out of scope at the end of the pass.
    system.render(256);
    EXPECT_EQ(system.sounding(), 1);
    // Null on the first pass, then a voice of a closed system, tried while the new system has a
    // voice of its own that it must not reach.
    EXPECT_EQ(DuetAudio_Channel_Stop(previousVoice), DUET_ERR_INVALID_HANDLE);
    previous = system.get();
    previousVoice = voice;
  }
  EXPECT_EQ(DuetAudio_System_Update(previous), DUET_ERR_INVALID_HANDLE);
}

TEST(SystemLifecycle, SystemsAreLimitedButClosedOnesAreReused) {
  std::vector<DUET_SYSTEM*> systems;
  DUET_SYSTEM* system = nullptr;
  while (DuetAudio_System_Create(&system) == DUET_OK) {
    systems.push_back(system);
    // Ends the test at the 65th system if creation never refuses, instead of looping forever.
    ASSERT_LE(systems.size(), 64u);
  }
  EXPECT_EQ(DuetAudio_System_Create(&system), DUET_ERR_MEMORY);
  EXPECT_GE(systems.size(), 8u);
  ASSERT_EQ(DuetAudio_System_Close(systems.back()), DUET_OK);
  ASSERT_EQ(DuetAudio_System_Create(&system), DUET_OK);
  EXPECT_NE(system, systems.back());
  // The closed handle is replaced by the live one, so the loop below closes each system exactly
  // once and leaves no places taken for later tests in the same process.
  systems.back() = system;
  for (DUET_SYSTEM* s : systems) EXPECT_EQ(DuetAudio_System_Close(s), DUET_OK);
}

}  // namespace
}  // namespace duet::audio::test
