// Our own calls: a system without a device, rendered by hand, and what
// tests and benchmarks need to see of it.
#include <cstring>

#include "api/handle_table.h"
#include "api/internal_calls.h"
#include "audio_engine_render.h"
#include "engine/engine.h"

using namespace duet::audio;

extern "C" {

// The render thread's call: it takes no lock and never waits. A system
// with an output renders itself and is never rendered by hand.
DUET_RESULT DuetAudio_Render(DUET_SYSTEM* system, float* out, unsigned int frames) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (engine->hasOutput()) return DUET_ERR_HAS_OUTPUT;
  // A null buffer passes when frames is 0, so an empty render is no error.
  if (!out && frames > 0) return DUET_ERR_INVALID_PARAM;
  engine->mixer().render(out, frames);
  return DUET_OK;
}

DUET_RESULT DuetAudio_SetLimiter(DUET_SYSTEM* system, int enabled) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  engine->mixer().setLimiterEnabled(enabled != 0);
  return DUET_OK;
}

// Blocks the caller on one stream after another. The list holds the system's unreleased sounds
// that have a stream; a sound decoded whole has none, so a system with only such sounds returns at
// once.
DUET_RESULT DuetAudio_WaitForStreams(DUET_SYSTEM* system) {
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine, &record); found != DUET_OK) return found;
  for (StreamSource* stream : streamsOf(*record)) stream->waitUntilFilled();
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetOutputRate(DUET_SYSTEM* system, int* rate) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!rate) return DUET_ERR_INVALID_PARAM;
  *rate = engine->mixer().outputRate();
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetSoundingVoices(DUET_SYSTEM* system, int* voices) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!voices) return DUET_ERR_INVALID_PARAM;
  *voices = engine->mixer().soundingVoices();
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetOutputDriver(DUET_SYSTEM* system, char* name, int size) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!name || size < 1) return DUET_ERR_INVALID_PARAM;
  // This can block. The driver's name is read only once the wait is over.
  engine->awaitFirstOpening();
  // strncpy writes no terminator when the name fills the room it is given, so the last byte is
  // kept back and set below. With size 4, a six-letter name leaves its first three letters and the
  // zero; with size 1 the result is an empty string.
  std::strncpy(name, engine->driver(), size_t(size) - 1);
  name[size - 1] = '\0';
  return DUET_OK;
}

}  // extern "C"

DUET_RESULT duet::audio::useKernels(DUET_SYSTEM* system, InstructionSet set) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  // Checked before the kernels are looked up and handed over, because code for an instruction set
  // the processor lacks would fault in the middle of a render.
  if (!isSupported(set)) return DUET_ERR_INVALID_PARAM;
  engine->mixer().useKernels(kernelsFor(set));
  return DUET_OK;
}
