// Our own calls on a system's whole mix: its spectrum, a master volume,
// a stop of every voice.
#include "api/handle_table.h"
#include "audio_engine_mix.h"
#include "engine/engine.h"

using namespace duet::audio;

extern "C" {

// Needs a running system and between one and DUET_SPECTRUM_MAX_BANDS bands, both ends included.
// When the engine answers false, the caller gets DUET_ERR_MEMORY.
DUET_RESULT DuetAudio_GetSpectrum(DUET_SYSTEM* system, float* spectrum, int numbands) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!spectrum || numbands < 1 || numbands > DUET_SPECTRUM_MAX_BANDS) return DUET_ERR_INVALID_PARAM;
  return engine->spectrum(spectrum, numbands) ? DUET_OK : DUET_ERR_MEMORY;
}

DUET_RESULT DuetAudio_SetMasterVolume(DUET_SYSTEM* system, float volume) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  engine->mixer().setMasterVolume(volume);
  return DUET_OK;
}

// The handle is checked before the pointer, so a closed system reports its handle's error even
// when volume is null.
DUET_RESULT DuetAudio_GetMasterVolume(DUET_SYSTEM* system, float* volume) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!volume) return DUET_ERR_INVALID_PARAM;
  *volume = engine->mixer().masterVolume();
  return DUET_OK;
}

// Ends voices only: this call leaves the system's state and its sound records alone, so the
// system's sound handles still work for another play.
DUET_RESULT DuetAudio_StopAllChannels(DUET_SYSTEM* system) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  engine->stopAll();
  return DUET_OK;
}

}  // extern "C"
