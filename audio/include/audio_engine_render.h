/*
 * Duet's audio engine, the calls beside those of audio_engine.h: a
 * system without an output device that the caller renders by hand (for
 * tests, benchmarks and offline use), and what those callers need to see.
 *
 * The render call is the very function the device callback runs, so what
 * a test hears here is what the device plays.
 */
#ifndef DUET_AUDIO_ENGINE_RENDER_H
#define DUET_AUDIO_ENGINE_RENDER_H

#include "audio_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Initialises a created system without any output device or thread: the
 * caller renders it with DuetAudio_Render at outputrate (8000 to 384000 Hz)
 * and maxchannels channels (1 to 1024). Otherwise the system behaves as
 * one made by DuetAudio_System_Init. Caller's thread. */
DUET_RESULT DuetAudio_InitWithoutDevice(DUET_SYSTEM *system, int maxchannels, int outputrate);

/* Mixes the next `frames` frames of interleaved float stereo into `out`
 * (overwriting it), applying the settings that reached the mixer since the
 * last call. Real-time safe: no lock, allocation, I/O or print. Only for a
 * system made by DuetAudio_InitWithoutDevice (DUET_ERR_HAS_OUTPUT for one
 * with a device). Render thread: one thread at a time, which may be another
 * thread than the caller's, running alongside the other calls; it must
 * have stopped before DuetAudio_System_Close. */
DUET_RESULT DuetAudio_Render(DUET_SYSTEM *system, float *out, unsigned int frames);

/* The peak limiter on the mix, between the summed voices and the clamp of
 * the output to [-1, 1]: on from the start in every system, with a device
 * or without. enabled 0 turns it off (the raw sum, clamped), any other
 * value on again; the mixer takes the change up at its next block.
 * Caller's thread.
 *
 * It is a brickwall limiter whose threshold and ceiling are both -1 dBFS
 * (0.891251): no output sample goes past the ceiling, whatever the voices
 * sum to (32 voices at volume 1 included). It looks 64 frames ahead at
 * 48 kHz (1.33 ms: 1.25 ms rounded up to 32-frame steps; about as long at
 * other rates), so all output is delayed by that much while it is on. A
 * switch crossfades, with no click while sound plays: turned off, its
 * output fades out over the look-ahead while the unlimited mix fades in;
 * turned on, it starts afresh, the unlimited mix plays on while it fills,
 * then fades out over the next look-ahead while the limited output fades
 * in (so the ceiling holds from two look-aheads after the switch). A
 * switch made during another's crossfade takes effect when that ends.
 * While the mix stays at or below the threshold its gain is exactly 1 and
 * the output is the unlimited mix exactly, sample for sample, only
 * delayed. Above it the gain glides down over the attack
 * (0.67 ms at 48 kHz), linked across both sides, holds the deepest
 * reduction of the last 10 ms (so a steady tone sees one constant gain: a
 * clean sine at the ceiling, no pumping) and is back at exactly 1 about
 * 0.2 s after the overload ends (release time constant 50 ms). */
DUET_RESULT DuetAudio_SetLimiter(DUET_SYSTEM *system, int enabled);

/* Waits until the decoder thread of every stream of the system has filled
 * its voice's ring (a few hundred milliseconds of the sound ahead of where
 * the voice is), or can go no further. A stream's decoder runs on its own,
 * so a render made right after this call reads only decoded frames, and
 * sounds the same every time, as long as the block reads fewer frames than
 * the ring holds (0.4 s of the sound's rate, as many at once as a block
 * asks for at frequency / output rate): call it before each render step,
 * and after every play and position change of a stream. Without it a
 * render plays silence for whatever was not decoded yet. Never needed with
 * a device. Caller's thread. It is safe while another thread renders, but
 * a render thread that runs flat out may keep a ring from ever being full,
 * and the call waiting with it: it is meant for rendering step by step. */
DUET_RESULT DuetAudio_WaitForStreams(DUET_SYSTEM *system);

/* The output rate in Hz: 48000 for a system with a device, whatever the
 * device's own (SDL converts), or the one given without a device.
 * Caller's thread. */
DUET_RESULT DuetAudio_GetOutputRate(DUET_SYSTEM *system, int *rate);

/* The number of voices that still held a sound when the last block
 * rendered ended: playing voices (at volume 0 too; a paused voice only
 * until its pause fade has ended), and stopped, stolen or moved voices
 * whose fade-out had not ended by then. A voice stopped and faded out
 * within the block (fades last 5 ms) is not counted, so with every
 * channel busy and voices coming and going the count is the channels in
 * use plus the fades still running. Caller's thread. */
DUET_RESULT DuetAudio_GetSoundingVoices(DUET_SYSTEM *system, int *voices);

/* Copies the name of the SDL audio driver the system plays through now
 * ("pulseaudio", "alsa", "dummy", "disk", ...), or "none" while no device
 * plays it (one still opening, lost, or none at all: the mixer is on the
 * system's clock then), into name (size bytes, terminated). It first waits
 * until the system's first attempt to open a device is over, 2 s at most,
 * so a test sees where the system landed; the player never calls it.
 * Caller's thread. */
DUET_RESULT DuetAudio_GetOutputDriver(DUET_SYSTEM *system, char *name, int size);

#ifdef __cplusplus
}
#endif

#endif
