// libFuzzer entry: any bytes, as a sound file, to sound creation and a few
// blocks of play. A crash, a sanitizer report, a leak or a sample no speaker
// should get ends the run with the input saved.
#include <cstdio>
#include <cstdlib>

#include "decode_and_play.h"

// The target's stderr is /dev/null while libFuzzer runs it (scripts/fuzz.sh
// closes it so that libFuzzer's own lines survive the engine's silencing
// of stderr); the sanitizers' report channel still reaches the log.
extern "C" __attribute__((weak)) void __sanitizer_report_error_summary(const char* summary);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const duet::fuzz::PlayOutcome outcome = duet::fuzz::decodeAndPlay(bytes, size);
  if (!outcome.saneOutput) {
    const char* what = "rendered a NaN, an infinity or a sample beyond [-1, 1]";
    if (__sanitizer_report_error_summary)
      __sanitizer_report_error_summary(what);
    else
      std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
  return 0;
}
