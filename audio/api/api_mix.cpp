// Our own calls on a system's whole mix: its spectrum, a master volume,
// a stop of every voice.
#include "api/handle_table.h"
#include "audio_engine_mix.h"
#include "engine/engine.h"

using namespace duet::audio;

extern "C" {

FMOD_RESULT DuetAudio_GetSpectrum(FMOD_SYSTEM* system, float* spectrum, int numbands) {
  Engine* engine = nullptr;
  if (FMOD_RESULT found = findEngine(system, &engine); found != FMOD_OK) return found;
  if (!spectrum || numbands < 1 || numbands > DUET_SPECTRUM_MAX_BANDS) return DUET_ERR_INVALID_PARAM;
  return engine->spectrum(spectrum, numbands) ? FMOD_OK : DUET_ERR_MEMORY;
}

FMOD_RESULT DuetAudio_SetMasterVolume(FMOD_SYSTEM* system, float volume) {
  Engine* engine = nullptr;
  if (FMOD_RESULT found = findEngine(system, &engine); found != FMOD_OK) return found;
  engine->mixer().setMasterVolume(volume);
  return FMOD_OK;
}

FMOD_RESULT DuetAudio_GetMasterVolume(FMOD_SYSTEM* system, float* volume) {
  Engine* engine = nullptr;
  if (FMOD_RESULT found = findEngine(system, &engine); found != FMOD_OK) return found;
  if (!volume) return DUET_ERR_INVALID_PARAM;
  *volume = engine->mixer().masterVolume();
  return FMOD_OK;
}

FMOD_RESULT DuetAudio_StopAllChannels(FMOD_SYSTEM* system) {
  Engine* engine = nullptr;
  if (FMOD_RESULT found = findEngine(system, &engine); found != FMOD_OK) return found;
  engine->stopAll();
  return FMOD_OK;
}

}  // extern "C"
