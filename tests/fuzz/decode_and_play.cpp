#include "decode_and_play.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio_engine_render.h"
#include "soak_support.h"

namespace duet::fuzz {
namespace {

constexpr unsigned kBlockFrames = 1024;
constexpr int kBlocks = 4;

// One system for the whole run: a fuzzer calls us millions of times, and
// sound creation is what we are after, not system creation.
FMOD_SYSTEM* sharedSystem() {
  static FMOD_SYSTEM* system = soak::openOfflineSystem(8);
  return system;
}

// The bytes as a file that the engine opens by name, kept in memory: no
// disk traffic, and nothing left behind when the process dies mid-run.
class InMemoryFile {
 public:
  InMemoryFile(const uint8_t* bytes, size_t size) : fd_(memfd_create("duet-fuzz-input", MFD_CLOEXEC)) {
    for (size_t done = 0; fd_ >= 0 && done < size;) {
      const ssize_t wrote = write(fd_, bytes + done, size - done);
      if (wrote <= 0) break;
      done += size_t(wrote);
    }
  }
  ~InMemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  InMemoryFile(const InMemoryFile&) = delete;
  InMemoryFile& operator=(const InMemoryFile&) = delete;
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void renderAndJudge(FMOD_SYSTEM* system, int blocks, PlayOutcome& outcome) {
  static std::vector<float> block(size_t(kBlockFrames) * 2);
  for (int i = 0; i < blocks; ++i) {
    DuetAudio_Render(system, block.data(), kBlockFrames);
    const soak::BlockVerdict verdict = soak::inspectBlock(block.data(), block.size());
    outcome.saneOutput = outcome.saneOutput && verdict.finite && verdict.bounded;
    outcome.peak = std::max(outcome.peak, verdict.peak);
  }
}

// Two voices: one from the start at its own rate; one looping backwards at
// one and a half times that rate from the middle, so that both ends of the
// data and the loop point are read.
void playTwoVoices(FMOD_SYSTEM* system, FMOD_SOUND* sound, unsigned frames) {
  FMOD_CHANNEL* forward = nullptr;
  FMOD_CHANNEL* backward = nullptr;
  FMOD_System_PlaySound(system, FMOD_CHANNEL_FREE, sound, 0, &forward);
  FMOD_System_PlaySound(system, FMOD_CHANNEL_FREE, sound, 1, &backward);
  float frequency = 0;
  FMOD_Channel_GetFrequency(backward, &frequency);
  FMOD_Channel_SetFrequency(backward, -1.5f * frequency);
  FMOD_Channel_SetMode(backward, FMOD_LOOP_NORMAL);
  FMOD_Channel_SetPosition(backward, frames / 2, FMOD_TIMEUNIT_PCM);
  FMOD_Channel_SetPaused(backward, 0);
  FMOD_System_Update(system);
}

}  // namespace

PlayOutcome decodeAndPlay(const uint8_t* bytes, size_t size) {
  FMOD_SYSTEM* system = sharedSystem();
  const InMemoryFile file(bytes, size);
  PlayOutcome outcome;
  FMOD_SOUND* sound = nullptr;
  outcome.created = FMOD_System_CreateSound(system, file.path().c_str(), FMOD_SOFTWARE, nullptr, &sound);
  if (outcome.created != FMOD_OK) return outcome;
  unsigned milliseconds = 0;
  FMOD_Sound_GetLength(sound, &outcome.frames, FMOD_TIMEUNIT_PCM);
  FMOD_Sound_GetLength(sound, &milliseconds, FMOD_TIMEUNIT_MS);
  playTwoVoices(system, sound, outcome.frames);
  renderAndJudge(system, kBlocks, outcome);
  FMOD_Sound_Release(sound);
  FMOD_System_Update(system);
  renderAndJudge(system, 1, outcome);  // the stop fades; afterwards the data may go
  FMOD_System_Update(system);
  return outcome;
}

}  // namespace duet::fuzz
