#pragma once
// The audio library's calls as ofFmodSoundPlayer makes them: FMOD Ex's
// names and arguments, the vocabulary the player is written in, each one a
// real C function that hands its arguments to the engine's call of the same
// name in the engine's own API (FMOD_System_Create to
// DuetAudio_System_Create, FMOD_OK to DUET_OK, and so on). The handles,
// constants and results are the engine's, only named as the player names
// them, so nothing is converted on the way and every call keeps the
// contract its engine call states in audio_engine.h.
//
// The names live here, in the sound layer, and not in the engine: the
// engine's installed headers and library hold no FMOD_ name, so a program
// may link FMOD itself beside the engine. This header is the player's own
// and is not installed.
//
// Thread: the caller's, as the engine's calls (the player's main thread).
#include "audio_engine.h"

using FMOD_RESULT = DUET_RESULT;
using FMOD_BOOL = DUET_BOOL;
using FMOD_CHANNELINDEX = DUET_CHANNELINDEX;
using FMOD_MODE = DUET_MODE;
using FMOD_TIMEUNIT = DUET_TIMEUNIT;
using FMOD_INITFLAGS = DUET_INITFLAGS;
using FMOD_SYSTEM = DUET_SYSTEM;
using FMOD_SOUND = DUET_SOUND;
using FMOD_CHANNEL = DUET_CHANNEL;

// The values the player passes and expects; ofFmodApi.cpp checks that each
// is the engine's own.
inline constexpr FMOD_RESULT FMOD_OK = 0;
inline constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;
inline constexpr FMOD_MODE FMOD_SOFTWARE = 0x40;
inline constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;
inline constexpr FMOD_CHANNELINDEX FMOD_CHANNEL_FREE = -1;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 1;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 2;
inline constexpr FMOD_MODE FMOD_LOOP_OFF = 1;
inline constexpr FMOD_MODE FMOD_LOOP_NORMAL = 2;

extern "C" {

// ---- System ----------------------------------------------------------------
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system);
FMOD_RESULT FMOD_System_GetDSPBufferSize(FMOD_SYSTEM* system, unsigned int* bufferlength, int* numbuffers);
FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD_SYSTEM* system, unsigned int bufferlength, int numbuffers);
FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system);
FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system);

// ---- Sounds ----------------------------------------------------------------
FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* name, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound);
FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype);
FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound);

// ---- Channels --------------------------------------------------------------
FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel);
FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel);
FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused);
FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume);
FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan);
FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency);
FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency);
FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode);
FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype);
FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype);
FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying);

} // extern "C"
