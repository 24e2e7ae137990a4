// The system calls: create, buffer size, init, update, close. Each checks
// its preconditions first, in the order: handle, state, arguments.
#include <memory>

#include "api/handle_table.h"
#include "audio_engine.h"
#include "audio_engine_render.h"
#include "engine/engine.h"
#include "output/opening_hold.h"

using namespace duet::audio;

namespace {

constexpr unsigned kMinBlockFrames = 64;
constexpr unsigned kMaxBlockFrames = 8192;
constexpr int kMinBuffers = 2;
constexpr int kMaxBuffers = 16;
constexpr int kMinOutputRate = 8000;
constexpr int kMaxOutputRate = 384000;

// The checks both kinds of init share.
DUET_RESULT findSystemToStart(DUET_SYSTEM* system, int maxchannels, SystemRecord** record) {
  if (DUET_RESULT found = findSystem(system, record); found != DUET_OK) return found;
  // Only a running system is refused here; a freed one has already failed the lookup. A system
  // whose start failed is still Created and may try again.
  if ((*record)->state.load() == SystemState::Running) return DUET_ERR_INITIALIZED;
  if (maxchannels < 1 || maxchannels > kMaxChannels) return DUET_ERR_INVALID_PARAM;
  return DUET_OK;
}

// The engine is stored before the state, because findEngine and the channel calls check for
// Running and then use the engine pointer unchecked. The record holds the engine as a plain
// pointer from here on, and DuetAudio_System_Close takes it back to delete it.
DUET_RESULT run(SystemRecord& record, std::unique_ptr<Engine> engine) {
  record.engine.store(engine.release());
  record.state.store(SystemState::Running);
  return DUET_OK;
}

}  // namespace

extern "C" {

DUET_RESULT DuetAudio_System_Create(DUET_SYSTEM** system) {
  if (!system) return DUET_ERR_INVALID_PARAM;
  SystemRecord* record = createSystemRecord();
  // No record means that all kMaxSystems slots are in use. The caller's pointer is left as it was.
  if (!record) return DUET_ERR_MEMORY;
  *system = systemHandle(*record);
  return DUET_OK;
}

DUET_RESULT DuetAudio_System_GetDSPBufferSize(DUET_SYSTEM* system, unsigned int* bufferlength, int* numbuffers) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT found = findSystem(system, &record); found != DUET_OK) return found;
  // Either pointer may be null when the caller wants just the other value. A new system answers
  // 1024 frames and 2 buffers until they are set.
  if (bufferlength) *bufferlength = record->bufferLength;
  if (numbuffers) *numbuffers = record->bufferCount;
  return DUET_OK;
}

DUET_RESULT DuetAudio_System_SetDSPBufferSize(DUET_SYSTEM* system, unsigned int bufferlength, int numbuffers) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT found = findSystem(system, &record); found != DUET_OK) return found;
  // The length is read once, when the system starts with a device, so a change is refused while it
  // runs.
  if (record->state.load() == SystemState::Running) return DUET_ERR_INITIALIZED;
  if (bufferlength < kMinBlockFrames || bufferlength > kMaxBlockFrames) return DUET_ERR_INVALID_PARAM;
  if (numbuffers < kMinBuffers || numbuffers > kMaxBuffers) return DUET_ERR_INVALID_PARAM;
  // Both values have passed by now, so a bad pair never leaves one of them changed.
  record->bufferLength = bufferlength;
  record->bufferCount = numbuffers;
  return DUET_OK;
}

DUET_RESULT DuetAudio_System_Init(DUET_SYSTEM* system, int maxchannels, DUET_INITFLAGS flags,
                                  void* /*extradriverdata*/) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT checked = findSystemToStart(system, maxchannels, &record); checked != DUET_OK) return checked;
  if (flags != DUET_INIT_NORMAL) return DUET_ERR_INVALID_PARAM;
  auto engine = std::make_unique<Engine>();
  // Until the start succeeds the engine belongs to this function. A failure destroys it and leaves
  // the record without one.
  if (DUET_RESULT started = engine->startWithDevice(maxchannels, record->bufferLength); started != DUET_OK)
    return started;
  return run(*record, std::move(engine));
}

void DuetAudio_SetDeviceOpeningHeld(int held) { setDeviceOpeningHeld(held != 0); }

// The rate comes from the caller, as there is no device to set it, and the record's buffer size
// plays no part. DuetAudio_Render then pulls the mix.
DUET_RESULT DuetAudio_InitWithoutDevice(DUET_SYSTEM* system, int maxchannels, int outputrate) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT checked = findSystemToStart(system, maxchannels, &record); checked != DUET_OK) return checked;
  if (outputrate < kMinOutputRate || outputrate > kMaxOutputRate) return DUET_ERR_INVALID_PARAM;
  auto engine = std::make_unique<Engine>();
  engine->startWithoutDevice(maxchannels, outputrate);
  return run(*record, std::move(engine));
}

DUET_RESULT DuetAudio_System_Update(DUET_SYSTEM* system) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  engine->update();
  return DUET_OK;
}

DUET_RESULT DuetAudio_System_Close(DUET_SYSTEM* system) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT found = findSystem(system, &record); found != DUET_OK) return found;
  // Refuse the handle (and the channels') before the slow part.
  std::unique_ptr<Engine> engine(record->engine.load());
  // From here findEngine and the channel calls refuse the system, though its record is not free
  // yet and no new system can take the slot.
  record->state.store(SystemState::Created);
  // A system that was never started has no engine, and closing it is still valid.
  if (engine) engine->shutdown();
  // The device is closed and nothing renders: every sound can go now.
  freeSoundsOf(*record);
  // The engine goes before the record is freed, so the slot opens for a new system only when
  // nothing of the old one is left. Freeing clears the serial, and a second close with the same
  // handle is refused.
  engine.reset();
  freeSystemRecord(*record);
  return DUET_OK;
}

}  // extern "C"
