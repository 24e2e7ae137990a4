// The output a device system renders its mixer through, one per platform,
// all with the same calls (start, deviceRenders, driver, awaitFirstAttempt,
// voiceRelay, close):
// - on a desktop, the keeper of an SDL device and the real-time clock
//   (output_keeper.h), two threads of the system's own;
// - in a browser page, a Web Audio context whose audio worklet renders
//   the voices in a mixer of its own, on the browser's audio thread, to
//   which the system's mixer relays them; or, where a page has no
//   worklets, a script processor that pulls the system's mixer's blocks on
//   the page's one thread (web_audio_output.h).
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
