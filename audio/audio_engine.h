/*
 * Duet's audio engine: a software mixer of up to a few dozen voices,
 * played through SDL2's audio subsystem, behind the C calls the sound
 * player makes.
 *
 * Threads. Every call below is made from one thread, the caller's (in the
 * program: the main thread), unless its comment says otherwise. The mixer
 * runs on the audio thread (the device callback, or SDL's dummy-driver
 * thread when no device can be opened); it never locks, allocates, frees,
 * logs or touches a file. Settings cross to it through atomics; positions
 * and play state come back the same way.
 *
 * Handles. A system, a sound and a channel are opaque handles that the
 * engine checks before use: a handle of a closed system, a released sound,
 * or a voice that ended, was stopped or was stolen is refused with
 * DUET_ERR_INVALID_HANDLE and never reaches a different object that later
 * took its place.
 *
 * Every call returns FMOD_OK or one of the DUET_ERR_* codes below, and
 * prints nothing.
 */
#ifndef DUET_AUDIO_ENGINE_H
#define DUET_AUDIO_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int FMOD_RESULT;
typedef int FMOD_BOOL;
typedef int FMOD_CHANNELINDEX;
typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_INITFLAGS;

typedef struct FMOD_SYSTEM FMOD_SYSTEM;
typedef struct FMOD_SOUND FMOD_SOUND;
typedef struct FMOD_CHANNEL FMOD_CHANNEL;

/* ---- Results ------------------------------------------------------------ */
#define FMOD_OK 0
#define DUET_ERR_INVALID_HANDLE 1   /* null, stale or foreign handle */
#define DUET_ERR_UNINITIALIZED 2    /* the system was not initialised, or is closed */
#define DUET_ERR_FILE_NOTFOUND 3    /* no such file, or it is a folder */
#define DUET_ERR_FORMAT 4           /* the file holds nothing we can decode */
#define DUET_ERR_INVALID_PARAM 5    /* an argument out of its range, or a null place */
#define DUET_ERR_MEMORY 6           /* an allocation failed */
#define DUET_ERR_INITIALIZED 7      /* the call is only allowed before init */

/* ---- Constants ---------------------------------------------------------- */
#define FMOD_INIT_NORMAL 0u
#define FMOD_SOFTWARE 0x40u
/* Streams are decoded whole at creation for now, like any other sound. */
#define FMOD_CREATESTREAM 0x80u
#define FMOD_CHANNEL_FREE (-1)
#define FMOD_TIMEUNIT_MS 1u
#define FMOD_TIMEUNIT_PCM 2u
#define FMOD_LOOP_OFF 1u
#define FMOD_LOOP_NORMAL 2u

/* ---- System ------------------------------------------------------------- */
FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM **system);
FMOD_RESULT FMOD_System_GetDSPBufferSize(FMOD_SYSTEM *system, unsigned int *bufferlength, int *numbuffers);
FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD_SYSTEM *system, unsigned int bufferlength, int numbuffers);
FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM *system, int maxchannels, FMOD_INITFLAGS flags, void *extradriverdata);
FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM *system);
FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM *system);

/* ---- Sounds ------------------------------------------------------------- */
FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM *system, const char *name, FMOD_MODE mode, void *exinfo, FMOD_SOUND **sound);
FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND *sound, unsigned int *length, FMOD_TIMEUNIT lengthtype);
FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND *sound);

/* ---- Channels ----------------------------------------------------------- */
FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM *system, FMOD_CHANNELINDEX channelid, FMOD_SOUND *sound, FMOD_BOOL paused, FMOD_CHANNEL **channel);
FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL *channel);
FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL *channel, FMOD_BOOL paused);
FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL *channel, float volume);
FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL *channel, float pan);
FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL *channel, float frequency);
FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL *channel, float *frequency);
FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL *channel, FMOD_MODE mode);
FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL *channel, unsigned int position, FMOD_TIMEUNIT postype);
FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL *channel, unsigned int *position, FMOD_TIMEUNIT postype);
FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL *channel, FMOD_BOOL *isplaying);

#ifdef __cplusplus
}
#endif

#endif
