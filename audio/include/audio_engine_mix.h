/*
 * Duet's audio engine, our own calls on a system's whole mix: the spectrum
 * of what it sent to the output last, a master volume over its voices, and
 * a stop of every voice at once.
 *
 * Threads: the caller's thread, as the calls of audio_engine.h. None of
 * them waits on the audio thread: the mix takes the volume and the stops
 * up at its next block, and the spectrum reads what the audio thread
 * copied out of its last blocks.
 */
#ifndef DUET_AUDIO_ENGINE_MIX_H
#define DUET_AUDIO_ENGINE_MIX_H

#include "audio_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most bands DuetAudio_GetSpectrum gives. */
#define DUET_SPECTRUM_MAX_BANDS 8192

/* The magnitudes of what the system's mix last sent to its output (every
 * voice and the program's own sound, after the limiter), in `numbands`
 * linear bands (1 to DUET_SPECTRUM_MAX_BANDS) from 0 Hz to half the output
 * rate (DuetAudio_GetOutputRate): band k spans k to k + 1 band widths. The
 * output's two sides are averaged, windowed with a flat top and
 * transformed (kissfft's real FFT) over the newest 4096 frames, or twice
 * `numbands` when that is more; a band's magnitude is that of its
 * strongest bin, scaled so that a sine of amplitude A anywhere in the band
 * reads A within 0.01 dB (a full-scale sine, 1.0), DC its level. The flat
 * top's main lobe is about ten bins wide: a tone also shows, lower, in
 * the bands around its own when there are few bins to a band. The system
 * keeps its output's newest frames from the first call on (one whose
 * spectrum is never asked for pays nothing for it): that call reads
 * silence, and frames not yet kept since count as silence. A system
 * rendered by hand gives the spectrum of its last renders.
 * DUET_ERR_INVALID_PARAM for a null place or a count out of range,
 * DUET_ERR_MEMORY when the transform cannot be made. Caller's thread: it
 * only reads what the audio thread copied out of its blocks. */
DUET_RESULT DuetAudio_GetSpectrum(DUET_SYSTEM *system, float *spectrum, int numbands);

/* A gain over the sum of every voice of the system, before the peak
 * limiter (the program's own sound is not under it): 1 from the start;
 * taken from [0, 1], NaN as 0. A change ramps over 5 ms from the next
 * block on, as a voice's volume does, so it never clicks. */
DUET_RESULT DuetAudio_SetMasterVolume(DUET_SYSTEM *system, float volume);
/* The master volume last set, as taken. */
DUET_RESULT DuetAudio_GetMasterVolume(DUET_SYSTEM *system, float *volume);

/* Stops every voice of the system, each fading out over 5 ms as
 * DuetAudio_Channel_Stop's do; their handles are refused from now on. Voices
 * started but not yet updated never sound. */
DUET_RESULT DuetAudio_StopAllChannels(DUET_SYSTEM *system);

#ifdef __cplusplus
}
#endif

#endif /* DUET_AUDIO_ENGINE_MIX_H */
