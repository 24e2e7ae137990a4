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

constexpr DUET_MODE kLoopBits = DUET_LOOP_OFF | DUET_LOOP_NORMAL;
constexpr DUET_MODE kKnownModeBits = DUET_SOFTWARE | DUET_CREATESTREAM | kLoopBits;

DUET_RESULT openStream(const char* name, std::unique_ptr<StreamSource>* stream, std::unique_ptr<DecodedSound>* sample) {
  if (DUET_RESULT opened = StreamSource::open(name, stream); opened != DUET_OK) return opened;
  if (!*stream) return decodeSoundFile(name, sample);  // it can only be read once: whole
  return DUET_OK;
}

}  // namespace

extern "C" {

DUET_RESULT DuetAudio_System_CreateSound(DUET_SYSTEM* system, const char* name, DUET_MODE mode, void* exinfo,
                                         DUET_SOUND** sound) {
  if (sound) *sound = nullptr;
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (DUET_RESULT running = findEngine(system, &engine, &record); running != DUET_OK) return running;
  if (!name || !sound || exinfo) return DUET_ERR_INVALID_PARAM;
  if ((mode & ~kKnownModeBits) != 0 || (mode & kLoopBits) == kLoopBits) return DUET_ERR_INVALID_PARAM;
  engine->collectReleased();  // voices wait for the update: see audio_engine.h
  if (loadsAreCancelled()) return DUET_ERR_CANCELLED;

  std::unique_ptr<DecodedSound> sample;
  std::unique_ptr<StreamSource> stream;
  const DUET_RESULT made =
      (mode & DUET_CREATESTREAM) ? openStream(name, &stream, &sample) : decodeSoundFile(name, &sample);
  // A load that failed as the program ends (an open a signal interrupted)
  // was cut short by that end.
  if (made != DUET_OK) return loadsAreCancelled() ? DUET_ERR_CANCELLED : made;
  SoundRecord* created =
      createSoundRecord(*record, std::move(sample), std::move(stream), (mode & DUET_LOOP_NORMAL) != 0);
  if (!created) return DUET_ERR_MEMORY;
  *sound = soundHandle(*created);
  return DUET_OK;
}

void DuetAudio_SetLoadsCancelled(int cancelled) { setLoadsCancelled(cancelled != 0); }

DUET_RESULT DuetAudio_Sound_GetLength(DUET_SOUND* sound, unsigned int* length, DUET_TIMEUNIT lengthtype) {
  SoundRecord* record = nullptr;
  if (DUET_RESULT found = findSound(sound, &record); found != DUET_OK) return found;
  if (!length) return DUET_ERR_INVALID_PARAM;
  const SoundFormat& format = record->stream ? record->stream->format() : record->sample->format;
  const uint32_t frames = record->stream ? record->stream->length() : format.frames;
  switch (lengthtype) {
    case DUET_TIMEUNIT_PCM: *length = frames; return DUET_OK;
    case DUET_TIMEUNIT_MS: *length = unsigned(uint64_t(frames) * 1000u / uint64_t(format.rate)); return DUET_OK;
    default: return DUET_ERR_INVALID_PARAM;
  }
}

DUET_RESULT DuetAudio_Sound_Release(DUET_SOUND* sound) {
  SoundRecord* record = nullptr;
  if (DUET_RESULT found = findSound(sound, &record); found != DUET_OK) return found;
  Engine* engine = record->owner->engine.load();
  // A stream's decoder is joined first; its last ring may still be read
  // by the voice's fade, so it goes the way of a released sound.
  std::unique_ptr<StreamRing> lastRing = record->stream ? record->stream->stop() : nullptr;
  std::unique_ptr<DecodedSound> sample = freeSoundRecord(*record);
  engine->releaseSound(std::move(lastRing));
  engine->releaseSound(std::move(sample));
  return DUET_OK;
}

}  // extern "C"
