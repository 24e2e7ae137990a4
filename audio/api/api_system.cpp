// The system calls: create, buffer size, init, update, close. Each checks
// its preconditions first, in the order: handle, state, arguments.
#include <memory>

#include "api/handle_table.h"
#include "audio_engine.h"
#include "audio_engine_render.h"
#include "engine/engine.h"

using namespace duet::audio;

namespace {

constexpr unsigned kMinBlockFrames = 64;
constexpr unsigned kMaxBlockFrames = 8192;
constexpr int kMinBuffers = 2;
constexpr int kMaxBuffers = 16;
constexpr int kMinOutputRate = 8000;
constexpr int kMaxOutputRate = 384000;

// The checks both kinds of init share.
FMOD_RESULT findSystemToStart(FMOD_SYSTEM* system, int maxchannels, SystemRecord** record) {
  if (FMOD_RESULT found = findSystem(system, record); found != FMOD_OK) return found;
  if ((*record)->state.load() == SystemState::Running) return DUET_ERR_INITIALIZED;
  if (maxchannels < 1 || maxchannels > kMaxChannels) return DUET_ERR_INVALID_PARAM;
  return FMOD_OK;
}

// The engine passes from the unique_ptr to the record here. From now on Close is what takes it
// back and deletes it.
FMOD_RESULT run(SystemRecord& record, std::unique_ptr<Engine> engine) {
  // The engine goes in before the state. findEngine tests for Running and then loads the engine,
  // so the other order could give the render thread a null engine.
  record.engine.store(engine.release());
  record.state.store(SystemState::Running);
  return FMOD_OK;
}

}  // namespace

extern "C" {

FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system) {
  if (!system) return DUET_ERR_INVALID_PARAM;
  SystemRecord* record = createSystemRecord();
  if (!record) return DUET_ERR_MEMORY;
  *system = systemHandle(*record);
  return FMOD_OK;
}

FMOD_RESULT FMOD_System_GetDSPBufferSize(FMOD_SYSTEM* system, unsigned int* bufferlength, int* numbuffers) {
  SystemRecord* record = nullptr;
  if (FMOD_RESULT found = findSystem(system, &record); found != FMOD_OK) return found;
  // Each output is optional; null skips it. Before any SetDSPBufferSize the values are those
  // createSystemRecord put in, 1024 and 2.
  if (bufferlength) *bufferlength = record->bufferLength;
  if (numbuffers) *numbuffers = record->bufferCount;
  return FMOD_OK;
}

FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD_SYSTEM* system, unsigned int bufferlength, int numbuffers) {
  SystemRecord* record = nullptr;
  if (FMOD_RESULT found = findSystem(system, &record); found != FMOD_OK) return found;
  // The length is read once, when Init starts the engine, so a change made while running would not
  // reach it.
  if (record->state.load() == SystemState::Running) return DUET_ERR_INITIALIZED;
  // Both arguments are checked before either is stored, so a refused call leaves the old pair
  // whole.
  if (bufferlength < kMinBlockFrames || bufferlength > kMaxBlockFrames) return DUET_ERR_INVALID_PARAM;
  if (numbuffers < kMinBuffers || numbuffers > kMaxBuffers) return DUET_ERR_INVALID_PARAM;
  record->bufferLength = bufferlength;
  record->bufferCount = numbuffers;
  return FMOD_OK;
}

FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* /*extradriverdata*/) {
  SystemRecord* record = nullptr;
  if (FMOD_RESULT checked = findSystemToStart(system, maxchannels, &record); checked != FMOD_OK) return checked;
  if (flags != FMOD_INIT_NORMAL) return DUET_ERR_INVALID_PARAM;
  auto engine = std::make_unique<Engine>();
  // On failure the local engine is destroyed and the record stays Created, so the caller may call
  // Init again on the same handle.
  if (FMOD_RESULT started = engine->startWithDevice(maxchannels, record->bufferLength); started != FMOD_OK)
    return started;
  return run(*record, std::move(engine));
}

FMOD_RESULT DuetAudio_InitWithoutDevice(FMOD_SYSTEM* system, int maxchannels, int outputrate) {
  SystemRecord* record = nullptr;
  if (FMOD_RESULT checked = findSystemToStart(system, maxchannels, &record); checked != FMOD_OK) return checked;
  // With no device to set the rate, the caller chooses it. It is checked before the engine is
  // made, as nothing is checked after the start.
  if (outputrate < kMinOutputRate || outputrate > kMaxOutputRate) return DUET_ERR_INVALID_PARAM;
  auto engine = std::make_unique<Engine>();
  engine->startWithoutDevice(maxchannels, outputrate);
  return run(*record, std::move(engine));
}

FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system) {
  Engine* engine = nullptr;
  if (FMOD_RESULT found = findEngine(system, &engine); found != FMOD_OK) return found;
  engine->update();
  return FMOD_OK;
}

// Also closes a system that was created but never initialised; it simply has no engine to shut
// down. The order is what matters: refuse new calls, shut the engine down, free the sounds, delete
// the engine, and only then give the record back.
FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system) {
  SystemRecord* record = nullptr;
  if (FMOD_RESULT found = findSystem(system, &record); found != FMOD_OK) return found;
  // Refuse the handle (and the channels') before the slow part.
  std::unique_ptr<Engine> engine(record->engine.load());
  // findEngine and decodeChannelHandle ask for Running, so they refuse from here on. findSystem
  // still finds the record until freeSystemRecord, which keeps Create from taking the slot in the
  // meantime.
  record->state.store(SystemState::Created);
  if (engine) engine->shutdown();
  // The device is closed and nothing renders: every sound can go now.
  freeSoundsOf(*record);
  // After the sounds, so that each stream's decoder has ended while the engine still exists.
  engine.reset();
  // Clears the serial and the engine pointer, which until now still held the address of the
  // deleted engine. The system's handle is stale from here.
  freeSystemRecord(*record);
  return FMOD_OK;
}

}  // extern "C"
