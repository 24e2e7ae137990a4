// A seeded stream of engine calls such as a careless or hostile caller
// might make: sounds created and released, voices started and stopped,
// every setter with wild values (NaN, infinities, huge, negative), positions
// beyond the end, stale and made-up handles, null places. One call per step.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio_engine.h"

namespace duet::soak {

struct CallTally {
  long calls = 0;
  long renders = 0;
  long voicesStarted = 0;
  long soundsLoaded = 0;
  long unknownResults = 0;      // a result that is neither DUET_OK nor a DUET_ERR_* code
  long madeUpHandlesTaken = 0;  // DUET_OK for a handle the engine never made
  long badBlocks = 0;           // a NaN, an infinity or a sample beyond [-1, 1]
  float loudest = 0;
};

class RandomCaller {
 public:
  struct Permissions {
    bool render = true;  // may render the system itself (no other render thread)
    bool reopen = true;  // may close the system and open a new one
  };

  RandomCaller(uint64_t seed, std::vector<std::string> files, DUET_SYSTEM* system, Permissions permissions);

  void step();
  // Releases every sound still alive and lets the engine free them.
  void releaseEverything();
  // Closes the system and opens a fresh one of the usual shape.
  void reopen(int channels = 32, int rate = 48000);

  DUET_SYSTEM* system() const { return system_; }
  const CallTally& tally() const { return tally_; }
  // Counts a result that the caller made itself (the render thread's).
  void checkResult(DUET_RESULT result);

 private:
  struct SoundSlot {
    DUET_SOUND* handle = nullptr;
    bool alive = false;
  };

  void createSound();
  void releaseSound();
  void playSound();
  void touchChannel();
  void seekChannel();
  void askChannel();
  void callWithMadeUpHandle();
  void systemCall();
  void render();

  float wildFloat();
  DUET_CHANNEL* someChannel();
  DUET_SOUND* someSound();
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::mt19937_64 random_;
  std::vector<std::string> files_;
  DUET_SYSTEM* system_;
  DUET_SYSTEM* closedSystem_ = nullptr;
  Permissions permissions_;
  std::array<SoundSlot, 24> sounds_{};
  std::array<DUET_CHANNEL*, 64> channels_{};
  size_t nextChannelSlot_ = 0;
  std::vector<float> block_;
  CallTally tally_;
};

}  // namespace duet::soak
