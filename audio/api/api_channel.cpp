// The channel calls. Each finds the live voice its handle names (or
// refuses the handle), changes the channel's authoritative settings and
// hands them to the mixer, unless the voice still waits for an update.
#include <cmath>

#include "api/handle_table.h"
#include "audio_engine.h"
#include "engine/engine.h"
#include "output/opening_hold.h"

using namespace duet::audio;

namespace {

// The pointers are borrowed from the system's engine and serve one call only; findVoice fills them
// in on success and leaves them null otherwise.
struct LiveVoice {
  Engine* engine;
  int index;
  Channel* channel;
};

DUET_RESULT findVoice(DUET_CHANNEL* handle, LiveVoice* voice) {
  ChannelAddress address{};
  if (DUET_RESULT decoded = decodeChannelHandle(handle, &address); decoded != DUET_OK) return decoded;
  Engine* engine = address.system->engine.load();
  Channel* channel = engine->liveChannel(address.channel, address.serial);
  if (!channel) return DUET_ERR_INVALID_HANDLE;
  *voice = {engine, address.channel, channel};
  return DUET_OK;
}

// The common shape of a setter: find the live voice, change its settings,
// hand them on.
template <typename Change>
DUET_RESULT changeVoice(DUET_CHANNEL* handle, Change change) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(handle, &voice); found != DUET_OK) return found;
  change(voice.channel->props);
  voice.engine->changed(voice.index);
  return DUET_OK;
}

// Values that make no sound sense never reach the mix.
float finiteOr0(float value) { return std::isfinite(value) ? value : 0.0f; }

// A position in frames of the voice's sound, or false when the unit is
// unknown or the position is not inside the sound.
bool framesOf(const LiveVoice& voice, unsigned position, DUET_TIMEUNIT unit, uint32_t* frames) {
  const SoundFormat& sound = voice.channel->props.sound->format;
  uint64_t frame = 0;
  if (unit == DUET_TIMEUNIT_PCM)
    frame = position;
  else if (unit == DUET_TIMEUNIT_MS)
    frame = uint64_t(position) * uint64_t(sound.rate) / 1000u;
  else
    return false;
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

DUET_RESULT DuetAudio_System_PlaySound(DUET_SYSTEM* system, DUET_CHANNELINDEX channelid, DUET_SOUND* sound,
                                       DUET_BOOL paused, DUET_CHANNEL** channel) {
  setDeviceOpeningHeld(false);  // a voice to hear: the device opens now
  SystemRecord* record = nullptr;
  Engine* engine = nullptr;
  if (DUET_RESULT running = findEngine(system, &engine, &record); running != DUET_OK) return running;
  SoundRecord* soundRecord = nullptr;
  if (DUET_RESULT found = findSound(sound, &soundRecord); found != DUET_OK) return found;
  if (soundRecord->owner != record) return DUET_ERR_INVALID_HANDLE;
  int index = -1;
  if (soundRecord->stream) {
    const DUET_RESULT started = engine->playStream(channelid, *soundRecord->stream, soundRecord->looping, paused != 0,
                                                   nextVoiceSerial(), &index);
    if (started != DUET_OK) return started;
  } else {
    index = engine->play(channelid, *soundRecord->sample, soundRecord->looping, paused != 0, nextVoiceSerial());
    if (index < 0) return DUET_ERR_INVALID_PARAM;
  }
  if (channel) *channel = channelHandle(*record, index, engine->channel(index).serial);
  return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_Stop(DUET_CHANNEL* channel) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  voice.engine->stop(voice.index);
  return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_SetPaused(DUET_CHANNEL* channel, DUET_BOOL paused) {
  return changeVoice(channel, [&](VoiceProps& p) { p.paused = paused != 0; });
}

DUET_RESULT DuetAudio_Channel_SetVolume(DUET_CHANNEL* channel, float volume) {
  return changeVoice(channel, [&](VoiceProps& p) { p.volume = finiteOr0(volume); });
}

DUET_RESULT DuetAudio_Channel_SetPan(DUET_CHANNEL* channel, float pan) {
  return changeVoice(channel, [&](VoiceProps& p) { p.pan = finiteOr0(pan); });
}

DUET_RESULT DuetAudio_Channel_SetFrequency(DUET_CHANNEL* channel, float frequency) {
  return changeVoice(channel, [&](VoiceProps& p) { p.frequency = finiteOr0(frequency); });
}

DUET_RESULT DuetAudio_Channel_GetFrequency(DUET_CHANNEL* channel, float* frequency) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  if (!frequency) return DUET_ERR_INVALID_PARAM;
  *frequency = voice.channel->props.frequency;
  return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_SetMode(DUET_CHANNEL* channel, DUET_MODE mode) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  const DUET_MODE loop = mode & ~DUET_SOFTWARE;
  if (loop != DUET_LOOP_OFF && loop != DUET_LOOP_NORMAL) return DUET_ERR_INVALID_PARAM;
  voice.channel->props.looping = loop == DUET_LOOP_NORMAL;
  voice.engine->changed(voice.index);
  return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_SetPosition(DUET_CHANNEL* channel, unsigned int position, DUET_TIMEUNIT postype) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  uint32_t frame = 0;
  if (!framesOf(voice, position, postype, &frame)) return DUET_ERR_INVALID_PARAM;
  return voice.engine->moveVoice(voice.index, frame);
}

DUET_RESULT DuetAudio_Channel_GetPosition(DUET_CHANNEL* channel, unsigned int* position, DUET_TIMEUNIT postype) {
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  if (!position) return DUET_ERR_INVALID_PARAM;
  const SoundFormat& sound = voice.channel->props.sound->format;
  const uint32_t frame = currentFrame(voice);
  if (postype == DUET_TIMEUNIT_PCM)
    *position = frame;
  else if (postype == DUET_TIMEUNIT_MS)
    *position = unsigned(uint64_t(frame) * 1000u / uint64_t(sound.rate));
  else
    return DUET_ERR_INVALID_PARAM;
  return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_IsPlaying(DUET_CHANNEL* channel, DUET_BOOL* isplaying) {
  if (!isplaying) return DUET_ERR_INVALID_PARAM;
  LiveVoice voice{};
  if (DUET_RESULT found = findVoice(channel, &voice); found != DUET_OK) return found;
  *isplaying = 1;
  return DUET_OK;
}

}  // extern "C"
