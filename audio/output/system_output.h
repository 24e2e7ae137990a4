// The output a device system renders its mixer through, one per platform,
// all with the same calls (start, deviceRenders, driver, awaitFirstAttempt,
// close):
// - on a desktop, the keeper of an SDL device and the real-time clock
//   (output_keeper.h), two threads of the system's own;
// - in a browser page, a Web Audio context that pulls blocks on the
//   page's one thread (web_audio_output.h).
#pragma once

#if defined(__EMSCRIPTEN__)
#include "output/web_audio_output.h"
namespace duet::audio {
using SystemOutput = WebAudioOutput;
}
#else
#include "output/output_keeper.h"
namespace duet::audio {
using SystemOutput = OutputKeeper;
}
#endif
