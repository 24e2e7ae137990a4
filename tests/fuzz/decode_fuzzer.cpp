// libFuzzer entry: any bytes, as a sound file, to sound creation and a few
// blocks of play. A crash, a sanitizer report, a leak or a sample no speaker
// should get ends the run with the input saved.
#include <cstdio>
#include <cstdlib>

#include "decode_and_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const duet::fuzz::PlayOutcome outcome = duet::fuzz::decodeAndPlay(bytes, size);
  if (!outcome.saneOutput) {
    std::fprintf(stderr, "rendered a NaN, an infinity or a sample beyond [-1, 1]\n");
    std::abort();
  }
  return 0;
}
