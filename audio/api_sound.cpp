// The sound calls: create (decode), length, release.
#include <memory>
#include <new>

#include "audio_engine.h"
#include "engine.h"
#include "engine_registry.h"
#include "sound_decoder.h"

using namespace duet::audio;

namespace {

constexpr FMOD_MODE kLoopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL;
constexpr FMOD_MODE kKnownModeBits = FMOD_SOFTWARE | FMOD_CREATESTREAM | kLoopBits;

}  // namespace

extern "C" {

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound) {
  // Cleared before the first check, so a caller with a place for the handle finds null there after
  // every failure.
  if (sound) *sound = nullptr;
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (FMOD_RESULT running = findEngine(system, &engine, &record); running != FMOD_OK) return running;
  if (!name || !sound || exinfo) return DUET_ERR_INVALID_PARAM;
  // Refuses a bit outside the known ones, and both loop flags together: FMOD_SOFTWARE with
  // FMOD_LOOP_NORMAL (0x42) passes, 1 | 2 = 3 does not. With neither loop flag the sound is made
  // without looping.
  if ((mode & ~kKnownModeBits) != 0 || (mode & kLoopBits) == kLoopBits) return DUET_ERR_INVALID_PARAM;
  engine->update();  // a chance to free sounds released earlier

  std::unique_ptr<SoundData> data(new (std::nothrow) SoundData);
  if (!data) return DUET_ERR_MEMORY;
  // A failed decode returns its own code; the unique_ptr frees what was filled in, and no record
  // or handle exists yet.
  if (FMOD_RESULT decoded = decodeSoundFile(name, *data); decoded != FMOD_OK) return decoded;
  SoundRecord* created = createSoundRecord(*record, std::move(data), (mode & FMOD_LOOP_NORMAL) != 0);
  if (!created) return DUET_ERR_MEMORY;
  *sound = soundHandle(*created);
  return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  if (!length) return DUET_ERR_INVALID_PARAM;
  const SoundData& data = *record->data;
  switch (lengthtype) {
    case FMOD_TIMEUNIT_PCM:
      *length = data.frames;
      return FMOD_OK;
    // Multiplied in 64 bits, since 32 would wrap from 4,294,968 frames on, about 97 s at 44100 Hz.
    // The division rounds down: 44101 frames at 44100 Hz give 1000 ms.
    case FMOD_TIMEUNIT_MS:
      *length = unsigned(uint64_t(data.frames) * 1000u / uint64_t(data.rate));
      return FMOD_OK;
    default:
      return DUET_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  // Read before the record is given up on the next line, which hands its data to the engine.
  Engine* engine = record->owner->engine.load();
  engine->releaseSound(freeSoundRecord(*record));
  return FMOD_OK;
}

}  // extern "C"
