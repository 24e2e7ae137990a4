/*
 * Gives the sound player's calls their bodies: each function makes one engine call with the same
 * arguments in the same order and returns that call's result untouched. Nothing is kept, checked
 * or locked here, so handles, output pointers and error codes mean whatever the engine makes of
 * them. The assertions ahead of the functions compare the header's literal constants with the
 * engine's at compile time, since no function translates a value.
 */
#include "ofFmodApi.h"

// The player's values are the engine's, so they pass unchanged.
static_assert(FMOD_OK == DUET_OK);
static_assert(FMOD_INIT_NORMAL == DUET_INIT_NORMAL);
// Both are mode bits that may be combined, 0x40 | 0x80 giving 0xC0, and the sum reaches the engine
// as it is, so each bit has to match by itself.
static_assert(FMOD_SOFTWARE == DUET_SOFTWARE && FMOD_CREATESTREAM == DUET_CREATESTREAM);
static_assert(FMOD_CHANNEL_FREE == DUET_CHANNEL_FREE);
static_assert(FMOD_TIMEUNIT_MS == DUET_TIMEUNIT_MS && FMOD_TIMEUNIT_PCM == DUET_TIMEUNIT_PCM);
static_assert(FMOD_LOOP_OFF == DUET_LOOP_OFF && FMOD_LOOP_NORMAL == DUET_LOOP_NORMAL);

extern "C" {

// C linkage allows one function per name, so a parameter list that drifts from the header's fails
// to compile instead of becoming an overload.
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system) {
    return DuetAudio_System_Create(system);
}

FMOD_RESULT FMOD_System_GetDSPBufferSize(FMOD_SYSTEM* system, unsigned int* bufferlength, int* numbuffers) {
    return DuetAudio_System_GetDSPBufferSize(system, bufferlength, numbuffers);
}

FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD_SYSTEM* system, unsigned int bufferlength, int numbuffers) {
    return DuetAudio_System_SetDSPBufferSize(system, bufferlength, numbuffers);
}

FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata) {
    return DuetAudio_System_Init(system, maxchannels, flags, extradriverdata);
}

FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system) {
    return DuetAudio_System_Update(system);
}

FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system) {
    return DuetAudio_System_Close(system);
}

// The new handle is written by the engine straight into the caller's variable; no copy is held
// here to release later.
FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound) {
    return DuetAudio_System_CreateSound(system, name, mode, exinfo, sound);
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
    return DuetAudio_Sound_GetLength(sound, length, lengthtype);
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
    return DuetAudio_Sound_Release(sound);
}

// FMOD_CHANNEL_FREE arrives at the engine as the same -1.
FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel) {
    return DuetAudio_System_PlaySound(system, channelid, sound, paused, channel);
}

FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel) {
    return DuetAudio_Channel_Stop(channel);
}

FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused) {
    return DuetAudio_Channel_SetPaused(channel, paused);
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume) {
    return DuetAudio_Channel_SetVolume(channel, volume);
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan) {
    return DuetAudio_Channel_SetPan(channel, pan);
}

FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency) {
    return DuetAudio_Channel_SetFrequency(channel, frequency);
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency) {
    return DuetAudio_Channel_GetFrequency(channel, frequency);
}

FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode) {
    return DuetAudio_Channel_SetMode(channel, mode);
}

// The position is not converted: 500 goes on as 500, and postype alone tells the engine whether
// that counts milliseconds or PCM units.
FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype) {
    return DuetAudio_Channel_SetPosition(channel, position, postype);
}

FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype) {
    return DuetAudio_Channel_GetPosition(channel, position, postype);
}

FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying) {
    return DuetAudio_Channel_IsPlaying(channel, isplaying);
}

} // extern "C"
