// The channel calls. Each finds the live voice its handle names (or
// refuses the handle), changes the channel's authoritative settings and
// hands them to the mixer, unless the voice still waits for an update.
#include <cmath>

#include "api/handle_table.h"
#include "audio_engine.h"
#include "engine/engine.h"

using namespace duet::audio;

namespace {

// The pointers are borrowed from the system's engine and serve one call only; findVoice fills them
// in on success and leaves them null otherwise.
struct LiveVoice {
  Engine* engine;
  int index;
  Channel* channel;
};

// Works in two steps: decodeChannelHandle takes the handle apart and asks for a running system,
// then the engine is asked whether the channel still holds the voice with that serial. The handle
// carries the system's index but not the system's serial, so the voice serial alone tells an old
// handle from a current one.
FMOD_RESULT findVoice(FMOD_CHANNEL* handle, LiveVoice* voice) {
  ChannelAddress address{};
  if (FMOD_RESULT decoded = decodeChannelHandle(handle, &address); decoded != FMOD_OK) return decoded;
  // Not null here: decodeChannelHandle has seen the system Running, and run() stores the engine
  // before it stores that state.
  Engine* engine = address.system->engine.load();
  Channel* channel = engine->liveChannel(address.channel, address.serial);
  if (!channel) return DUET_ERR_INVALID_HANDLE;
  *voice = {engine, address.channel, channel};
  return FMOD_OK;
}

// The common shape of a setter: find the live voice, change its settings,
// hand them on.
template <typename Change>
FMOD_RESULT changeVoice(FMOD_CHANNEL* handle, Change change) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(handle, &voice); found != FMOD_OK) return found;
  change(voice.channel->props);
  voice.engine->changed(voice.index);
  return FMOD_OK;
}

// Values that make no sound sense never reach the mix.
float finiteOr0(float value) { return std::isfinite(value) ? value : 0.0f; }

// A position in frames of the voice's sound, or false when the unit is
// unknown or the position is not inside the sound.
bool framesOf(const LiveVoice& voice, unsigned position, FMOD_TIMEUNIT unit, uint32_t* frames) {
  // Milliseconds are turned into frames at the sound's own rate, whatever frequency the voice is
  // set to. At 44100 Hz, 1500 ms is frame 66150. The product is taken in 64 bits because 100
  // seconds at that rate already makes 4410000000, more than 32 bits hold.
  const SoundFormat& sound = voice.channel->props.sound->format;
  uint64_t frame = 0;
  if (unit == FMOD_TIMEUNIT_PCM)
    frame = position;
  else if (unit == FMOD_TIMEUNIT_MS)
    frame = uint64_t(position) * uint64_t(sound.rate) / 1000u;
  else
    return false;
  // Compared while still 64 bits wide, so the cast below cannot cut anything off. The length
  // itself is refused, as the last position is length - 1; a sound of no frames refuses even 0.
  if (frame >= voice.engine->voiceLength(voice.index)) return false;
  *frames = uint32_t(frame);
  return true;
}

// Where the voice is: the position asked for until the mixer has applied
// it (or started the voice at all), then the mixer's own.
uint32_t currentFrame(const LiveVoice& voice) {
  const Channel& c = *voice.channel;
  // A pending voice is answered from its settings without asking the mixer, whose report for this
  // channel cannot be about it yet.
  if (c.state == PlayState::Pending) return c.props.seekFrame;
  const VoiceReport report = voice.engine->mixer().report(voice.index);
  // The report may still describe an earlier voice of this channel, or this voice before its
  // latest seek. Both numbers must match, or a read straight after SetPosition would give the old
  // place. The voice is matched by voiceNumber and not by the handle's serial, which can repeat
  // with 32-bit handles.
  if (report.serial != c.voiceNumber || report.seekSerial != c.props.seekSerial) return c.props.seekFrame;
  return report.frame;
}

}  // namespace

extern "C" {

FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel) {
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (FMOD_RESULT running = findEngine(system, &engine, &record); running != FMOD_OK) return running;
  SoundRecord* soundRecord = nullptr;
  if (FMOD_RESULT found = findSound(sound, &soundRecord); found != FMOD_OK) return found;
  // Both handles can be valid and yet belong to different systems; a sound plays only in the
  // system that created it.
  if (soundRecord->owner != record) return DUET_ERR_INVALID_HANDLE;
  int index = -1;
  // A record holds either a stream or a decoded sample, and this picks the one that is there. The
  // two calls report failure differently: playStream returns a result of its own, while play
  // returns a negative index, which becomes an invalid parameter here.
  if (soundRecord->stream) {
    const FMOD_RESULT started = engine->playStream(channelid, *soundRecord->stream, soundRecord->looping, paused != 0,
                                                   nextVoiceSerial(), &index);
    if (started != FMOD_OK) return started;
  } else {
    index = engine->play(channelid, *soundRecord->sample, soundRecord->looping, paused != 0, nextVoiceSerial());
    if (index < 0) return DUET_ERR_INVALID_PARAM;
  }
  // A caller that passes null still gets its voice, only without a handle to steer it by. The
  // serial is read back from the channel that took the voice, so handle and channel agree.
  if (channel) *channel = channelHandle(*record, index, engine->channel(index).serial);
  return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  voice.engine->stop(voice.index);
  return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused) {
  return changeVoice(channel, [&](VoiceProps& p) { p.paused = paused != 0; });
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume) {
  // NaN and infinity are stored as 0, which for a volume means silence. Finite values are passed
  // on as they are, with no clamping at this point.
  return changeVoice(channel, [&](VoiceProps& p) { p.volume = finiteOr0(volume); });
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan) {
  return changeVoice(channel, [&](VoiceProps& p) { p.pan = finiteOr0(pan); });
}

FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency) {
  return changeVoice(channel, [&](VoiceProps& p) { p.frequency = finiteOr0(frequency); });
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  // The handle is checked before the pointer, so a stale handle with a null pointer reports the
  // handle.
  if (!frequency) return DUET_ERR_INVALID_PARAM;
  *frequency = voice.channel->props.frequency;
  return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  // FMOD_SOFTWARE is accepted and ignored. What is left must be exactly one of the two loop modes;
  // both together, or any further bit, is refused before the settings are touched.
  const FMOD_MODE loop = mode & ~FMOD_SOFTWARE;
  if (loop != FMOD_LOOP_OFF && loop != FMOD_LOOP_NORMAL) return DUET_ERR_INVALID_PARAM;
  voice.channel->props.looping = loop == FMOD_LOOP_NORMAL;
  voice.engine->changed(voice.index);
  return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  uint32_t frame = 0;
  // The frame is checked against the voice's length first, so moveVoice gets only positions inside
  // the sound; its own result is passed back unchanged.
  if (!framesOf(voice, position, postype, &frame)) return DUET_ERR_INVALID_PARAM;
  return voice.engine->moveVoice(voice.index, frame);
}

FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype) {
  LiveVoice voice{};
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  if (!position) return DUET_ERR_INVALID_PARAM;
  const SoundFormat& sound = voice.channel->props.sound->format;
  // The conversion back to milliseconds rounds down, as the one in framesOf does, so a round trip
  // can lose one: at 44100 Hz, 1 ms becomes frame 44, and frame 44 reads as 0 ms.
  const uint32_t frame = currentFrame(voice);
  if (postype == FMOD_TIMEUNIT_PCM)
    *position = frame;
  else if (postype == FMOD_TIMEUNIT_MS)
    *position = unsigned(uint64_t(frame) * 1000u / uint64_t(sound.rate));
  else
    return DUET_ERR_INVALID_PARAM;
  return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying) {
  if (!isplaying) return DUET_ERR_INVALID_PARAM;
  LiveVoice voice{};
  // A voice that is no longer live is answered with the handle error, not with 0. The output is
  // then left unwritten, so callers must look at the result before the flag.
  if (FMOD_RESULT found = findVoice(channel, &voice); found != FMOD_OK) return found;
  *isplaying = 1;
  return FMOD_OK;
}

}  // extern "C"
