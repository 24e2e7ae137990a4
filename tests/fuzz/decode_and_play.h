// Arbitrary bytes handed to the engine as a sound file, and whatever loads
// played for a few blocks: the body of the decoding fuzzer, and of the
// tests that replay what it found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio_engine.h"

namespace duet::fuzz {

struct PlayOutcome {
  DUET_RESULT created = DUET_OK;  // what DuetAudio_System_CreateSound answered
  unsigned frames = 0;            // the sound's length, when it loaded
  bool saneOutput = true;         // every sample finite and within [-1, 1]
  float peak = 0;
};

PlayOutcome decodeAndPlay(const uint8_t* bytes, size_t size);

}  // namespace duet::fuzz
