// The sound calls: create (decode, or open a stream), length, release.
#include <memory>
#include <new>

#include "api/handle_table.h"
#include "audio_engine.h"
#include "engine/engine.h"
#include "decode/sound_decoder.h"
#include "decode/stream_source.h"

using namespace duet::audio;

namespace {

constexpr FMOD_MODE kLoopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL;
constexpr FMOD_MODE kKnownModeBits = FMOD_SOFTWARE | FMOD_CREATESTREAM | kLoopBits;

FMOD_RESULT openStream(const char* name, std::unique_ptr<StreamSource>* stream, std::unique_ptr<DecodedSound>* sample) {
  if (FMOD_RESULT opened = StreamSource::open(name, stream); opened != FMOD_OK) return opened;
  if (!*stream) return decodeSoundFile(name, sample);  // it can only be read once: whole
  return FMOD_OK;
}

}  // namespace

extern "C" {

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound) {
  if (sound) *sound = nullptr;
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (FMOD_RESULT running = findEngine(system, &engine, &record); running != FMOD_OK) return running;
  if (!name || !sound || exinfo) return DUET_ERR_INVALID_PARAM;
  if ((mode & ~kKnownModeBits) != 0 || (mode & kLoopBits) == kLoopBits) return DUET_ERR_INVALID_PARAM;
  engine->collectReleased();  // voices wait for the update: see audio_engine.h
  if (loadsAreCancelled()) return DUET_ERR_CANCELLED;

  std::unique_ptr<DecodedSound> sample;
  std::unique_ptr<StreamSource> stream;
  const FMOD_RESULT made =
      (mode & FMOD_CREATESTREAM) ? openStream(name, &stream, &sample) : decodeSoundFile(name, &sample);
  // A load that failed as the program ends (an open a signal interrupted)
  // was cut short by that end.
  if (made != FMOD_OK) return loadsAreCancelled() ? DUET_ERR_CANCELLED : made;
  SoundRecord* created =
      createSoundRecord(*record, std::move(sample), std::move(stream), (mode & FMOD_LOOP_NORMAL) != 0);
  if (!created) return DUET_ERR_MEMORY;
  *sound = soundHandle(*created);
  return FMOD_OK;
}

void DuetAudio_SetLoadsCancelled(int cancelled) { setLoadsCancelled(cancelled != 0); }

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  if (!length) return DUET_ERR_INVALID_PARAM;
  const SoundFormat& format = record->stream ? record->stream->format() : record->sample->format;
  const uint32_t frames = record->stream ? record->stream->length() : format.frames;
  switch (lengthtype) {
    case FMOD_TIMEUNIT_PCM: *length = frames; return FMOD_OK;
    case FMOD_TIMEUNIT_MS: *length = unsigned(uint64_t(frames) * 1000u / uint64_t(format.rate)); return FMOD_OK;
    default: return DUET_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  Engine* engine = record->owner->engine.load();
  // A stream's decoder is joined first; its last ring may still be read
  // by the voice's fade, so it goes the way of a released sound.
  std::unique_ptr<StreamRing> lastRing = record->stream ? record->stream->stop() : nullptr;
  std::unique_ptr<DecodedSound> sample = freeSoundRecord(*record);
  engine->releaseSound(std::move(lastRing));
  engine->releaseSound(std::move(sample));
  return FMOD_OK;
}

}  // extern "C"
