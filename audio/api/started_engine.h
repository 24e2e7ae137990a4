// The one way the entry points reach a mixer: the engine of an initialised
// system once its start is done. The start opens the device on a thread of
// its own (Engine::startWithDevice), so this may wait for the sound server;
// the name says so at every call site. Calls that need no mixer use
// findEngine (handle_table.h), which never waits.
#pragma once

#include "api/handle_table.h"
#include "engine/engine.h"

namespace duet::audio {

// DUET_ERR_OUTPUT when no output opened at all; otherwise as findEngine.
inline FMOD_RESULT waitForStartedEngine(FMOD_SYSTEM* handle, Engine** engine, SystemRecord** record = nullptr) {
  if (FMOD_RESULT found = findEngine(handle, engine, record); found != FMOD_OK) return found;
  return (*engine)->awaitStart();
}

}  // namespace duet::audio
