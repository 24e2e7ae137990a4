/*
 * Duet's audio engine: a software mixer of up to a few dozen voices,
 * played through SDL2's audio subsystem, behind a C API of its own:
 * DuetAudio_* calls, DUET_* types, constants and results. Its system,
 * sound and channel calls take the arguments of the FMOD Ex calls the
 * sound player was written against, so the player's adapter
 * (sound/ofFmodApi.h, not part of the engine) gives each one the name the
 * player calls it by and passes everything through unchanged. The engine
 * itself defines no FMOD_ name, so a program can link FMOD beside it.
 *
 * Threads. Every call below is made from one thread at a time, the
 * caller's (in the program: the main thread), whichever system it names;
 * the calls are not reentrant. None of them waits on the sound server: a
 * system with a device has two threads of its own for that (see "The
 * device" below). The mixer runs on the audio thread, which is the device
 * callback or the system's real-time clock, never both at once; it never
 * locks, allocates, frees, logs or touches a file. Settings cross to it
 * through per-channel mailboxes (atomics); positions and play state come
 * back the same way. The render call of audio_engine_render.h is the one
 * call that runs on another thread. Each streamed sound has a decoder
 * thread of its own, which waits only on the caller's thread and meets the
 * mixer through lock-free rings.
 *
 * The device. DuetAudio_System_Init makes the mixer at once, at 48 kHz, and
 * returns; the system's keeper thread makes every SDL call from then on:
 * it opens the default device, watches it, opens it again when it is lost
 * and closes it, however long a sound server keeps SDL waiting. Whenever
 * no device plays the mixer, the system's real-time clock renders it at
 * the pace a device would: while the first device opens, so a voice
 * started then advances as if heard and is heard from where it has got to
 * once the device is open; after SDL reports the device lost (the sound
 * server died or was restarted), while the keeper tries the default device
 * again at once, then after 0.1 s, the wait doubling up to 2 s between tries,
 * so a server that comes back is heard within about 2 s, every voice
 * where it would have been and every sound and handle as it was, its
 * first block fading in; and for good where no device opens at all (no
 * server, no card, no SDL), the keeper still trying. A PulseAudio server
 * that answers without a sink, or a process without the descriptors a
 * connection to it takes, counts as no device (SDL is not let near it:
 * its PulseAudio driver crashes on the one and libpulse prints on the
 * other) until a sink appears or descriptors are free. A server that
 * stops answering without going away (a frozen one) holds its device, and
 * the voices on it, still until it answers; only the keeper thread waits
 * for it, and closing does not.
 *
 * In a browser page (WebAssembly) the program has one thread, the page's,
 * and there is no SDL: the output is a Web Audio context at 48 kHz. Where
 * the page has audio worklets (a secure context), the voices render on
 * the browser's audio thread, in the worklet's own mixer, to which the
 * system's mixer relays every voice, one 128-frame quantum at a time;
 * elsewhere, or when the worklet does not start, a script processor
 * renders the system's mixer on the page's thread, between the caller's
 * calls, one block of the system's buffer length a callback
 * (audio/output/web_audio_output.h says how each goes). The page keeps the
 * context suspended until the user's first press or key, and the mixer
 * stands still until then; a voice started by that press is heard from its
 * first frame. Closing lets the stops' fades play out and closes the
 * context, without waiting. A sound created with DUET_CREATESTREAM is
 * decoded whole there, as any sound without the flag is.
 *
 * Handles. A system, a sound and a channel are opaque handles that the
 * engine checks before use and never dereferences: a handle of a closed
 * system, a released sound, or a voice that ended, was stopped or was
 * stolen is refused with DUET_ERR_INVALID_HANDLE and never reaches a
 * different object that later took its place. A handle is as wide as a
 * pointer and holds an index and a serial. With 64-bit pointers a
 * handle's serial never comes back in the life of the process. With 32-bit
 * ones (WebAssembly in a browser page) it has fewer bits: 26 for a system,
 * 20 for a sound, 16 for a channel, drawn from one counter that every
 * system, sound and voice made advances; so a stale handle is refused as
 * long as fewer than 2^16 (65536) systems, sounds and voices in all have
 * been made since it was (2^20 for a sound's handle, 2^26 for a system's),
 * and only after that might it name the object that took its place. Only
 * the handle is so narrow: a voice that gets the serial of the voice its
 * channel held before is still a voice of its own, playing its own sound
 * with its own settings from its own start. A program with 32-bit handles
 * has at most 4095 sounds at once.
 *
 * Voices start at the next DuetAudio_System_Update. DuetAudio_System_PlaySound
 * makes the voice and answers it as playing at once, but the mixer hears
 * of it only when DuetAudio_System_Update publishes it. So every setting made
 * in between (volume, pan, frequency, mode, position, pause) applies from
 * the voice's first frame: there is never a block at default settings.
 * Settings on a voice already published reach the mixer at once, without
 * an update, and apply from the next block the mixer renders.
 *
 * Clicks. Every gain change is ramped over 5 ms: volume, pan, pause and
 * resume, stop, steal, a frequency of 0, a position change (a crossfade
 * from the old place to the new). Only a voice that starts unpaused at
 * frame 0 of its sound starts at full gain. Loops wrap without a gap and
 * the resampler interpolates across the loop point. The final mix is
 * limited to [-1, 1].
 *
 * Memory. One sound holds at most 2^30 frames (about 6 h 12 min at
 * 48 kHz; decoded whole, 4 GiB of mono or 8 GiB of stereo floats): the
 * mixer keeps a voice's position as 32.32 fixed point in a signed 64-bit
 * number (so below 2^31 frames), and this bound leaves room above it for a
 * whole block of steps at the fastest speed. A longer sound (or a stream whose header claims more) is refused
 * with DUET_ERR_MEMORY, as is a decode the machine cannot hold. A decode
 * takes what the file really decodes to, never what its header claims:
 * what is reserved before decoding is bounded by what the file's size can
 * carry (24 frames a byte, the densest MP3), and the buffer grows past
 * that only with frames actually decoded. So a small file with a lying
 * header (an MP3's Xing frame count can say anything) costs little, on a
 * 32-bit address space as on a 64-bit one. Room reserved and not written
 * takes no memory, and the buffer grows in steps of a quarter and is
 * trimmed to what was decoded by moving its pages, not copying them
 * (glibc's realloc): a decode peaks at its decoded size and a block, not
 * twice it (where realloc copies, on Windows and in a browser page, a
 * step may hold the old buffer and the new for a moment). A stream holds
 * only its ring.
 *
 * Every call returns DUET_OK or one of the DUET_ERR_* codes below, and
 * prints nothing.
 */
#ifndef DUET_AUDIO_ENGINE_H
#define DUET_AUDIO_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int DUET_RESULT;
typedef int DUET_BOOL;
typedef int DUET_CHANNELINDEX;
typedef unsigned int DUET_MODE;
typedef unsigned int DUET_TIMEUNIT;
typedef unsigned int DUET_INITFLAGS;

typedef struct DUET_SYSTEM DUET_SYSTEM;
typedef struct DUET_SOUND DUET_SOUND;
typedef struct DUET_CHANNEL DUET_CHANNEL;

/* ---- Results ------------------------------------------------------------ */
#define DUET_OK 0
#define DUET_ERR_INVALID_HANDLE 1 /* null, stale or foreign handle */
#define DUET_ERR_UNINITIALIZED 2  /* the system was not initialised, or is closed */
#define DUET_ERR_FILE_NOTFOUND 3  /* no such file, or it is a folder */
#define DUET_ERR_FORMAT 4         /* the file holds nothing we can decode */
#define DUET_ERR_INVALID_PARAM 5  /* an argument out of its range, or a null place */
#define DUET_ERR_MEMORY 6         /* an allocation failed, or a table is full */
#define DUET_ERR_INITIALIZED 7    /* the call is only allowed before init */
#define DUET_ERR_OUTPUT 8         /* the output's threads could not be started */
#define DUET_ERR_HAS_OUTPUT 9     /* the system renders to its own device; it cannot be rendered by hand */
#define DUET_ERR_CANCELLED 10     /* loads are cancelled: see DuetAudio_SetLoadsCancelled */

/* ---- Constants ---------------------------------------------------------- */
#define DUET_INIT_NORMAL 0u
#define DUET_SOFTWARE 0x40u
/* Streams the sound from its file as it plays (see DuetAudio_System_CreateSound). */
#define DUET_CREATESTREAM 0x80u
#define DUET_CHANNEL_FREE (-1)
#define DUET_TIMEUNIT_MS 1u
#define DUET_TIMEUNIT_PCM 2u
#define DUET_LOOP_OFF 1u
#define DUET_LOOP_NORMAL 2u

/* ---- System ------------------------------------------------------------- */

/* Makes a new system, not yet initialised, and writes its handle. A closed
 * system's record is reused, so creating and closing systems over and over
 * holds no more memory than the most systems alive at once (at most 32).
 * DUET_ERR_INVALID_PARAM for a null place; DUET_ERR_MEMORY when 32 systems
 * are alive. Caller's thread. */
DUET_RESULT DuetAudio_System_Create(DUET_SYSTEM **system);

/* Reports the block length in frames (1024 unless set) and the number of
 * buffers (2 unless set). Either place may be null. Any live system.
 * Caller's thread. */
DUET_RESULT DuetAudio_System_GetDSPBufferSize(DUET_SYSTEM *system, unsigned int *bufferlength, int *numbuffers);

/* Sets the block length, 64 to 8192 frames: the device calls the mixer for
 * one block at a time, so the block is the latency budget. The number of
 * buffers, 2 to 16, is kept and reported back, but SDL chooses the device's
 * own buffering (it double-buffers). Before init only: DUET_ERR_INITIALIZED
 * afterwards. Caller's thread. */
DUET_RESULT DuetAudio_System_SetDSPBufferSize(DUET_SYSTEM *system, unsigned int bufferlength, int numbuffers);

/* Opens the output and makes maxchannels channels (1 to 1024). Flags must
 * be DUET_INIT_NORMAL; extradriverdata is ignored. The output is SDL2's
 * audio subsystem alone: float stereo at 48 kHz (SDL converts for a device
 * of another rate), one block per callback, on SDL's choice of driver and
 * its default device; SDL_AUDIODRIVER is honoured when set. Nothing is
 * printed while drivers are probed. Init returns at once and every call
 * works from then on: the device opens on the system's keeper thread, and
 * the mixer runs on the system's real-time clock until it is open (see
 * "The device" at the top of this file). DUET_ERR_INITIALIZED when called
 * twice; DUET_ERR_OUTPUT when the system's threads cannot be started.
 * Caller's thread. */
DUET_RESULT DuetAudio_System_Init(DUET_SYSTEM *system, int maxchannels, DUET_INITFLAGS flags, void *extradriverdata);

/* Holds back (held non-zero) or lets go (zero) the first opening of every
 * system's device, for a program whose start-up must not share the
 * processor with it: opening a device loads SDL2 and the sound server's
 * client and starts their threads, which made a window's first frame
 * late by several milliseconds when the two ran together. While held, a
 * system initialised since waits before its device's first opening, its
 * mixer running on the real-time clock meanwhile as it does until any
 * device opens; it waits 250 ms at most from its init, so a start-up that
 * never lets go still plays to its device soon after. A voice's start
 * (DuetAudio_System_PlaySound) and DuetAudio_GetOutputDriver let go, as
 * zero does: the device opens at once. Later openings (after a device is
 * lost) never wait. The kit holds it from setup() until its
 * first frame is on screen. Any thread. */
void DuetAudio_SetDeviceOpeningHeld(int held);

/* Publishes the voices started since the last update, so they start
 * sounding with every setting made since, and frees the memory of released
 * sounds that the mixer can no longer read. Cheap; call it after starting
 * voices. Caller's thread. */
DUET_RESULT DuetAudio_System_Update(DUET_SYSTEM *system);

/* Stops every voice, lets the stop fades reach a device that still calls
 * back (it waits for the block with the fades and three silent blocks
 * after it: about 150 ms in all with 1024-frame blocks at 48 kHz; a device
 * that has stopped calling back is not waited for), closes the device,
 * releases every sound of the system and frees all it holds. The whole
 * call takes at most about 0.3 s: a device that has not closed by then
 * (SDL waiting on a frozen sound server) is left to close on the keeper
 * thread, which holds all it needs for that, and nothing of the system's
 * is rendered or read any more; the process may end meanwhile. Safe with
 * voices sounding and sounds alive. Afterwards the system's handle, its
 * sounds' handles and its channels' handles are all refused;
 * DuetAudio_System_Create makes a fresh system. A system that was never
 * initialised is closed too. For a system without a device (see
 * audio_engine_render.h), rendering must have stopped before the call.
 * Caller's thread. */
DUET_RESULT DuetAudio_System_Close(DUET_SYSTEM *system);

/* ---- Sounds ------------------------------------------------------------- */

/* Decodes the file whole into memory (libsndfile: WAV in its variants, MP3,
 * FLAC, Ogg and more; one to eight channels, three and more mixed down to
 * stereo as they are decoded, by the rule and gains that
 * audio/decode/downmix.h gives: ITU's, the LFE channel dropped, no
 * normalisation; 16-bit, 24-bit or float source; any rate). An MP3's length is the frames actually decoded, not its header's
 * estimate. Mode: DUET_SOFTWARE, DUET_CREATESTREAM (below) and at most one
 * of DUET_LOOP_OFF / DUET_LOOP_NORMAL, the loop mode new voices of the
 * sound start with (off unless asked); exinfo must be null. Refusals, with
 * *sound set to null: DUET_ERR_FILE_NOTFOUND for a missing or unreadable
 * file or a folder, DUET_ERR_FORMAT for an empty, non-audio or
 * cut-short-in-its-header file or more than eight channels, DUET_ERR_MEMORY
 * for a sound too long to hold (over 2^30 frames), DUET_ERR_CANCELLED once
 * loads are cancelled (DuetAudio_SetLoadsCancelled below). A file cut short inside
 * its audio data decodes as far as it goes. Non-finite samples are taken as
 * 0 and finite ones limited to +-1000 (60 dB over full scale), so no sum in
 * the mixer can overflow. Nothing is printed: the decoder's own complaints
 * about damaged MP3 frames are silenced while decoding, by pointing the
 * process's stderr at /dev/null for that time (a trade-off: another
 * thread's stderr output is lost during a load). Caller's thread, which
 * the decode holds for as long as it takes: measured here (AMD EPYC Zen 5)
 * about 0.055 s a minute of stereo MP3 and 0.045 s a minute of 16-bit
 * stereo WAV at 48 kHz, so a file of an hour holds it some 3.5 s resp.
 * 2.6 s; a long file is for DUET_CREATESTREAM. The memory it takes peaks
 * at about the decoded size (see "Memory" above).
 *
 * DUET_CREATESTREAM streams instead: creation reads the file's header and
 * one short block (so its cost does not grow with the file's length, and
 * the refusals are the same), and a decoder thread of the sound's own
 * decodes about 0.4 s ahead of its voice into a ring (about 150 KB for
 * stereo at 48 kHz), whatever the file's length. The mixer reads only the
 * ring, never the file, and never waits for the decoder: frames it has
 * not decoded yet (a decoder starved of CPU, a voice far faster than the
 * decoder) play as silence, and the voice moves on. A stream has one voice
 * at a time: playing it again stops the earlier voice (fading) and starts
 * from the beginning. Loop mode, position, pause, volume, pan and positive
 * frequencies work as for a whole sound, and sound frame for frame the
 * same: a loop wraps without a gap, with the right neighbours across the
 * loop point, and a position change crossfades to frames decoded afresh
 * from the new place (silence until the decoder gets there, a few ms). A
 * stream plays forward only: a negative frequency holds it still and
 * silent, as 0 does. Its length is libsndfile's frame count (exact for
 * WAV and LAME-tagged MP3; an MP3 without that header gives an estimate)
 * until the decoder meets the file's end, and the frames it really holds
 * from then on; the first play of a stream seeks its decoder to the end
 * once to learn it. A file that can only be read once (a named pipe) is
 * decoded whole. Unlike a whole decode, complaints about damaged MP3
 * frames met later, by the decoder thread, are not silenced. Release and
 * close join the decoder thread; the ring is freed once the mixer is done
 * with it. */
DUET_RESULT DuetAudio_System_CreateSound(DUET_SYSTEM *system, const char *name, DUET_MODE mode, void *exinfo,
                                         DUET_SOUND **sound);

/* Cancels loads (cancelled non-zero) or lets them go on again (zero), for
 * every system of the process: while cancelled, DuetAudio_System_CreateSound
 * refuses with DUET_ERR_CANCELLED at once, and a whole decode already in
 * progress stops at its next chunk of the file (a few milliseconds) and
 * refuses the same way. For a program that is ending: a termination
 * signal's handler calls it, so that a long load in progress does not hold
 * the end up. Any thread; async-signal-safe (it stores one lock-free
 * atomic and does nothing else). */
void DuetAudio_SetLoadsCancelled(int cancelled);

/* Writes the length in DUET_TIMEUNIT_PCM (frames) or DUET_TIMEUNIT_MS
 * (rounded down). Caller's thread. */
DUET_RESULT DuetAudio_Sound_GetLength(DUET_SOUND *sound, unsigned int *length, DUET_TIMEUNIT lengthtype);

/* Stops the sound's voices (with their fades) and releases it: its handle
 * is refused at once, and its memory is freed by a later update, release,
 * sound creation or close, once the mixer can no longer read it. Safe
 * while the sound is sounding. Caller's thread. */
DUET_RESULT DuetAudio_Sound_Release(DUET_SOUND *sound);

/* ---- Channels ----------------------------------------------------------- */

/* Starts a voice of the sound and writes its handle (the place may be
 * null). DUET_CHANNEL_FREE takes the free channel that has been free the
 * longest; when all are busy it steals a voice, which fades out while the
 * new one starts: the oldest voice that does not loop (by the order of
 * their starts, whatever their volume), and a looping one only when every
 * voice loops, then the oldest of them. So a loop is never silenced for
 * good by voices that end by themselves. A channel index 0 to
 * maxchannels - 1 takes that
 * channel, stopping (fading) what plays there. The voice starts at frame 0
 * with volume 1, pan 0, the sound's own rate as frequency and the sound's
 * loop mode, paused when asked. It is answered as playing at once, and it
 * starts sounding at the next DuetAudio_System_Update (see the top of this
 * file). Caller's thread. */
DUET_RESULT DuetAudio_System_PlaySound(DUET_SYSTEM *system, DUET_CHANNELINDEX channelid, DUET_SOUND *sound,
                                       DUET_BOOL paused, DUET_CHANNEL **channel);

/* Stops the voice with a 5 ms fade; its handle is refused from then on.
 * A stale handle (ended, stopped, stolen) is refused without effect.
 * Caller's thread. */
DUET_RESULT DuetAudio_Channel_Stop(DUET_CHANNEL *channel);

/* Pauses (fades out, then holds its position) or resumes (fades in) the
 * voice. A paused voice still counts as playing. Caller's thread. */
DUET_RESULT DuetAudio_Channel_SetPaused(DUET_CHANNEL *channel, DUET_BOOL paused);

/* Volume, clamped to [0, 1]; NaN and infinities are taken as 0 (silence).
 * Caller's thread. */
DUET_RESULT DuetAudio_Channel_SetVolume(DUET_CHANNEL *channel, float volume);

/* Pan, clamped to [-1, 1]; NaN and infinities are taken as 0. The law is a
 * balance: the left gain is volume * min(1, 1 - pan), the right gain
 * volume * min(1, 1 + pan). So a mono sound at pan 0 plays at its volume
 * on both channels, pan -1 silences the right and pan 1 the left; a stereo
 * sound keeps its channels and pan turns one of them down. Caller's
 * thread. */
DUET_RESULT DuetAudio_Channel_SetPan(DUET_CHANNEL *channel, float pan);

/* Frequency in Hz: the voice is resampled by frequency / output rate with
 * a 4-point cubic (Catmull-Rom) interpolator. 0 holds the voice still and
 * silent (it still counts as playing); a negative frequency plays
 * backwards (a stream's voice holds still instead, as at 0); NaN and
 * infinities are taken as 0. The mixer limits the rate ratio to 64 either
 * way. Caller's thread. */
DUET_RESULT DuetAudio_Channel_SetFrequency(DUET_CHANNEL *channel, float frequency);

/* The voice's frequency: the sound's own rate for a new voice, else the
 * last value set (after the NaN rule above). Caller's thread. */
DUET_RESULT DuetAudio_Channel_GetFrequency(DUET_CHANNEL *channel, float *frequency);

/* DUET_LOOP_OFF or DUET_LOOP_NORMAL (DUET_SOFTWARE may be or-ed in). A
 * looping voice wraps from its sound's end to its start (or the other way
 * when playing backwards); a voice that does not loop ends at its sound's
 * end and is then refused. Caller's thread. */
DUET_RESULT DuetAudio_Channel_SetMode(DUET_CHANNEL *channel, DUET_MODE mode);

/* Moves the voice to a position in DUET_TIMEUNIT_PCM (frames of the sound)
 * or DUET_TIMEUNIT_MS (of the sound's own rate, rounded down to a frame).
 * A position at or beyond the sound's end is refused with
 * DUET_ERR_INVALID_PARAM and changes nothing. On a sounding voice the move
 * is a 5 ms crossfade from the old place to the new. Caller's thread. */
DUET_RESULT DuetAudio_Channel_SetPosition(DUET_CHANNEL *channel, unsigned int position, DUET_TIMEUNIT postype);

/* The voice's position in frames of its sound, or in ms rounded down: the
 * position set last until the mixer has taken it up, then the frame the
 * mixer has reached, as of the last block rendered. Caller's thread. */
DUET_RESULT DuetAudio_Channel_GetPosition(DUET_CHANNEL *channel, unsigned int *position, DUET_TIMEUNIT postype);

/* Writes 1 from the moment DuetAudio_System_PlaySound returns (before the next
 * update too, and while paused) until the voice ends or is stopped. For a
 * voice that ended, was stopped or stolen, or a null or foreign handle, the
 * call returns DUET_ERR_INVALID_HANDLE and leaves *isplaying untouched, so
 * a flag the caller preset to 0 stays 0. Caller's thread. */
DUET_RESULT DuetAudio_Channel_IsPlaying(DUET_CHANNEL *channel, DUET_BOOL *isplaying);

#ifdef __cplusplus
}
#endif

#endif
