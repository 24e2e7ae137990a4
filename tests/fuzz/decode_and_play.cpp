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
DUET_SYSTEM* sharedSystem() {
  static DUET_SYSTEM* system = soak::openOfflineSystem(8);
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

void renderAndJudge(DUET_SYSTEM* system, int blocks, PlayOutcome& outcome) {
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
void playTwoVoices(DUET_SYSTEM* system, DUET_SOUND* sound, unsigned frames) {
  DUET_CHANNEL* forward = nullptr;
  DUET_CHANNEL* backward = nullptr;
  DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, &forward);
  DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 1, &backward);
  float frequency = 0;
  DuetAudio_Channel_GetFrequency(backward, &frequency);
  DuetAudio_Channel_SetFrequency(backward, -1.5f * frequency);
  DuetAudio_Channel_SetMode(backward, DUET_LOOP_NORMAL);
  DuetAudio_Channel_SetPosition(backward, frames / 2, DUET_TIMEUNIT_PCM);
  DuetAudio_Channel_SetPaused(backward, 0);
  DuetAudio_System_Update(system);
}

}  // namespace

PlayOutcome decodeAndPlay(const uint8_t* bytes, size_t size) {
  DUET_SYSTEM* system = sharedSystem();
  const InMemoryFile file(bytes, size);
  PlayOutcome outcome;
  DUET_SOUND* sound = nullptr;
  outcome.created = DuetAudio_System_CreateSound(system, file.path().c_str(), DUET_SOFTWARE, nullptr, &sound);
  if (outcome.created != DUET_OK) return outcome;
  unsigned milliseconds = 0;
  DuetAudio_Sound_GetLength(sound, &outcome.frames, DUET_TIMEUNIT_PCM);
  DuetAudio_Sound_GetLength(sound, &milliseconds, DUET_TIMEUNIT_MS);
  playTwoVoices(system, sound, outcome.frames);
  renderAndJudge(system, kBlocks, outcome);
  DuetAudio_Sound_Release(sound);
  DuetAudio_System_Update(system);
  renderAndJudge(system, 1, outcome);  // the stop fades; afterwards the data may go
  DuetAudio_System_Update(system);
  return outcome;
}

}  // namespace duet::fuzz
