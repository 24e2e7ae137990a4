// The sound calls: create (decode, or open a stream), length, release.
#include <memory>
#include <new>

#include "api/handle_table.h"
#include "api/started_engine.h"
#include "audio_engine.h"
#include "io/sound_decoder.h"
#include "io/stream_source.h"

using namespace duet::audio;

namespace {

constexpr FMOD_MODE kLoopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL;
constexpr FMOD_MODE kKnownModeBits = FMOD_SOFTWARE | FMOD_CREATESTREAM | kLoopBits;

// A stream's record holds a copy of its header as its data, so the calls
// that only need the channels and the rate treat both kinds alike.
FMOD_RESULT openStream(const char* name, std::unique_ptr<StreamSource>* stream, std::unique_ptr<SoundData>* data) {
  if (FMOD_RESULT opened = StreamSource::open(name, stream); opened != FMOD_OK) return opened;
  if (!*stream) return decodeSoundFile(name, **data);  // it can only be read once: whole
  (*data)->frames = (*stream)->header().frames;
  (*data)->channels = (*stream)->header().channels;
  (*data)->rate = (*stream)->header().rate;
  return FMOD_OK;
}

}  // namespace

extern "C" {

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound) {
  if (sound) *sound = nullptr;
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  // Decoding needs no mixer: it goes on while the device opens.
  if (FMOD_RESULT running = findEngine(system, &engine, &record); running != FMOD_OK) return running;
  if (!name || !sound || exinfo) return DUET_ERR_INVALID_PARAM;
  if ((mode & ~kKnownModeBits) != 0 || (mode & kLoopBits) == kLoopBits) return DUET_ERR_INVALID_PARAM;
  if (engine->started() && engine->startResult() == FMOD_OK) engine->update();  // frees sounds released earlier

  std::unique_ptr<SoundData> data(new (std::nothrow) SoundData);
  if (!data) return DUET_ERR_MEMORY;
  std::unique_ptr<StreamSource> stream;
  const FMOD_RESULT made =
      (mode & FMOD_CREATESTREAM) ? openStream(name, &stream, &data) : decodeSoundFile(name, *data);
  if (made != FMOD_OK) return made;
  SoundRecord* created = createSoundRecord(*record, std::move(data), (mode & FMOD_LOOP_NORMAL) != 0);
  if (!created) return DUET_ERR_MEMORY;
  created->stream = std::move(stream);
  *sound = soundHandle(*created);
  return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  if (!length) return DUET_ERR_INVALID_PARAM;
  const SoundData& data = *record->data;
  const uint32_t frames = record->stream ? record->stream->length() : data.frames;
  switch (lengthtype) {
    case FMOD_TIMEUNIT_PCM:
      *length = frames;
      return FMOD_OK;
    case FMOD_TIMEUNIT_MS:
      *length = unsigned(uint64_t(frames) * 1000u / uint64_t(data.rate));
      return FMOD_OK;
    default:
      return DUET_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
  SoundRecord* record = nullptr;
  if (FMOD_RESULT found = findSound(sound, &record); found != FMOD_OK) return found;
  Engine* engine = record->owner->engine.load();
  // Waits for the start, since the mixer may read the sound once it runs;
  // where no output opened no mixer ever did, and the sound goes at once.
  const bool mixerRuns = engine->awaitStart() == FMOD_OK;
  // A stream's decoder is joined first; its last ring may still be read
  // by the voice's fade, so it goes the way of a released sound.
  std::unique_ptr<SoundData> lastRing = record->stream ? record->stream->stop() : nullptr;
  std::unique_ptr<SoundData> data = freeSoundRecord(*record);
  if (mixerRuns) {
    engine->releaseSound(std::move(lastRing));
    engine->releaseSound(std::move(data));
  }
  return FMOD_OK;
}

}  // extern "C"
