/*
 * Duet's audio engine, our own calls for sound streams: a program's own
 * sound mixed with the voices of a system, what a capture device records
 * handed to the program in blocks, and the list of the devices.
 *
 * Threads. The calls below are made from the caller's thread, as those of
 * audio_engine.h; none of them waits on the sound server longer than it
 * says. An output opened with DuetAudio_OpenOutput and a capture call
 * their callbacks on a thread of their own each, never on an audio thread,
 * so a slow callback delays only its own sound; those calls, and
 * DuetAudio_GetDevices, may also be made from inside any such callback.
 * The callback of DuetAudio_SetOutputCallback runs inside the render (the
 * device callback, the system's real-time clock, or the render call's
 * caller) and must not lock, allocate, free, print or touch a file: it
 * holds up the sound while it runs.
 *
 * In a browser page the output callback runs on the page's one thread,
 * between the program's frames (see audio_engine.h): with a worklet, ahead
 * of it, its blocks queued for the browser's audio thread to mix in. So do
 * a capture's: it records the microphone the browser gives (getUserMedia,
 * which may ask the user first) in a Web Audio context of its own, and its
 * blocks and states come in the page's own callbacks (the batches the
 * capture's worklet posts from the browser's audio thread, or a script
 * processor's where there is no worklet; getUserMedia's answer; a track's
 * end), on the page's thread, between the program's frames. See DuetAudio_OpenCapture and
 * DuetAudio_GetDevices for what else differs there.
 */
#ifndef DUET_AUDIO_ENGINE_STREAMS_H
#define DUET_AUDIO_ENGINE_STREAMS_H

#include "audio_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One block of `frames` frames of `channels` interleaved float samples:
 * for the output, to be written (it arrives zeroed); for a capture, to be
 * read (valid during the call only). Audio thread. */
typedef void (*DUET_BLOCK_CALLBACK)(void *user, float *samples, unsigned int frames, int channels);

/* ---- The program's own sound in the mix --------------------------------- */

/* From the next block on, the system's mix asks `callback` for blocks of
 * `blockframes` frames (1 to 8192) of `channels` channels (1 to 32) at
 * `rate` Hz (8000 to 384000) as it needs them, and adds them to the sum of
 * the voices before the peak limiter, so the limiter covers both. A mono
 * block plays at its level on both sides, as a centred mono voice; past
 * two channels only the first two are heard. NaN and infinities in a block
 * are taken as silence, finite samples limited to +-1000. A rate other
 * than the system's (DuetAudio_GetOutputRate) is converted by linear
 * interpolation. The callback replaces the one set before; a null callback
 * removes it. On a system with a device the one set before fades out over
 * 5 ms first, so its end does not click: the call waits for the blocks that
 * carry the fade, three block times and 20 ms (0.2 s) at most, and no longer once
 * blocks stop being rendered (a frozen server). It returns once the mixer
 * no longer calls the callback set before (on a system rendered by hand it
 * waits for a block in progress, no longer), which may then go away.
 * Closing the system fades it out with the voices (DuetAudio_System_Close's
 * bound holds) and removes it. A system with a device or without.
 * Caller's thread. */
DUET_RESULT DuetAudio_SetOutputCallback(DUET_SYSTEM *system, DUET_BLOCK_CALLBACK callback, void *user, int channels,
                                        unsigned int blockframes, int rate);

/* A program's own sound rendered ahead. From now on a thread of the
 * output's own asks `callback` for blocks of `blockframes` frames (1 to
 * 8192) of `channels` channels (1 to 32) at `rate` Hz (8000 to 384000),
 * one after the other, and queues them (made finite, stereo and at the
 * system's rate as above) for the mix, which adds what is queued to the
 * voices before the peak limiter, beside every other output of the system
 * (up to 16 at once: DUET_ERR_MEMORY past them). How far ahead:
 * - On a system with a device, each device block's frames are asked for
 *   just before the device is due to take them, a cushion of time ahead:
 *   2 ms at least; grown at once when a block was queued less than 2 ms
 *   before its take or missed it, or the thread woke late (by as much as
 *   it was late); shrunk back slowly once 5 s have passed without growing;
 *   and never more than `leadframes` (at `rate`; up to 131072), one
 *   device block of the system or one of the callback's blocks, whichever
 *   is longest, where it renders as far ahead as the case below. The
 *   sound is heard about that cushion later than it was made: the latency
 *   this adds, 2 to 4 ms once settled where the thread wakes on time
 *   (3.4 ms the median seen over a minute of 256-frame blocks at 48 kHz
 *   on a 512-frame device, bench/loop), more on a machine so loaded that
 *   it wakes milliseconds late, the device's own block and buffers apart;
 *   a new output starts at the most and settles within seconds.
 * - On a system rendered by hand, whose renders come whenever its caller
 *   makes them, until `leadframes` are queued ahead of the mix, and never
 *   fewer than one device block of the system nor than one of the
 *   callback's blocks: the latency this adds, about 21 ms for 4 blocks of
 *   256 frames at 48 kHz.
 * Nothing is heard until the queue has held one device block (rendered by
 * hand, the lead) once. A callback too slow to keep the queue ahead leaves it short:
 * the mix plays the frames it finds and silence for the rest of the block,
 * counts a miss (DuetAudio_GetOutputMisses) and renders the voices on
 * time whatever the callback does. Caller's thread, or inside any output's
 * or capture's callback.
 * In a browser page the system's mix asks the callback itself, on the
 * page's thread ahead of the audio worklet, as with
 * DuetAudio_SetOutputCallback: one output at a time there (another opened
 * replaces it). */
typedef struct DUET_OUTPUT DUET_OUTPUT;
DUET_RESULT DuetAudio_OpenOutput(DUET_SYSTEM *system, DUET_BLOCK_CALLBACK callback, void *user, int channels,
                                 unsigned int blockframes, int rate, unsigned int leadframes, DUET_OUTPUT **output);

/* No call of the output's callback begins once this returns: from another
 * thread it waits for the call under way to end; from inside the callback,
 * that call is the last, and the thread ends once it returns (then `user`
 * may go); from inside another output's or capture's callback it does not
 * wait (two closing each other would wait for ever), and the call under
 * way may end after it returns. What is queued fades out over 5 ms in the mix, which lets go of
 * it on its own; closing the system lets go of every output. The handle is
 * freed; null is ignored. Any thread, the callback's own included. */
DUET_RESULT DuetAudio_CloseOutput(DUET_OUTPUT *output);

/* Writes how many of the mix's passes (a block, or a part of one) found
 * the output's queue short since it started. Any thread. */
DUET_RESULT DuetAudio_GetOutputMisses(DUET_OUTPUT *output, unsigned long long *misses);

/* ---- Capture ------------------------------------------------------------ */

typedef struct DUET_CAPTURE DUET_CAPTURE;

#define DUET_CAPTURE_OPENING 0 /* the first attempt to open the device is under way */
#define DUET_CAPTURE_RUNNING 1 /* the device is open and records */
#define DUET_CAPTURE_MISSING 2 /* the device did not open; tried again with backoff */
#define DUET_CAPTURE_LOST 3    /* the device went away (its server died); tried again */

/* Told of each change of a capture's state (one of the DUET_CAPTURE_*
 * above, never OPENING), on the capture's keeper thread (in a page, on the
 * page's thread): it may log, but not wait. */
typedef void (*DUET_CAPTURE_STATE_CALLBACK)(void *user, int state);

/* Starts recording from the capture device named `device` (a name from
 * DuetAudio_GetDevices; null or empty: the default capture device) at
 * `rate` Hz with `channels` channels (1 to 32; SDL converts the device's
 * own), handing `callback` every block of exactly `blockframes` frames
 * (16 to 8192) on a thread of the capture's own: SDL's capture thread only
 * queues the blocks, so a slow callback never holds it up, and one that
 * comes late loses the oldest blocks, no more than two of SDL's blocks
 * waiting for it (DuetAudio_GetCaptureLost counts them). The thread looks
 * for a block every quarter of one (0.5 to 2 ms), and SDL records in
 * blocks of a power of two no shorter than `blockframes` nor than half the
 * longest device block of the process's systems (SDL's PulseAudio capture
 * loses blocks beside a playback of much longer ones), handed on as they
 * fill: the latency this adds, up to one of SDL's blocks and the look.
 * Returns at once: the device opens
 * on a keeper thread of the capture's own, which watches it and opens it
 * again when it is lost (the sound server died or was restarted), at once
 * and then after 0.1 s, the wait doubling up to 2 s; a device that is
 * missing is tried the same way, so no block comes until it opens. No
 * block is delivered across a loss (the part gathered is dropped).
 * `statecallback` (may be null) hears of every change of state, with the
 * same `user`.
 * DUET_ERR_INVALID_PARAM for a null callback or place, or an argument out
 * of range; DUET_ERR_OUTPUT when its thread cannot be started. Caller's
 * thread.
 * In a browser page there is no thread: the browser is asked once for the
 * default microphone (or the one whose id is `device`; the page's list
 * names the default "Default input"), without its echo cancelling, noise
 * suppression or gain control, and converts it to `rate` and `channels`;
 * the state is OPENING until it answers, then RUNNING, or MISSING when it
 * refuses (no permission, no device) and LOST when the track ends, both
 * for good (asking again could put the question to the user over and
 * over); where no microphone can be asked for (a page that is not a
 * secure context, node) it is MISSING from the start, told before this
 * call returns. The blocks come only while the capture's context runs:
 * like the output, it starts with the user's first key, press or touch
 * on the page. */
DUET_RESULT DuetAudio_OpenCapture(const char *device, int rate, int channels, unsigned int blockframes,
                                  DUET_BLOCK_CALLBACK callback, DUET_CAPTURE_STATE_CALLBACK statecallback, void *user,
                                  DUET_CAPTURE **capture);

/* Writes one of the DUET_CAPTURE_* states. Waits first, up to waitms
 * milliseconds (0: not at all), until the first attempt to open the device
 * is over (in a page, which answers only once the caller has returned to
 * it, not at all). Caller's thread. */
DUET_RESULT DuetAudio_GetCaptureState(DUET_CAPTURE *capture, int waitms, int *state);

/* Writes how many recorded blocks were lost, the callback being late, since
 * the capture opened (0 in a page). Any thread. */
DUET_RESULT DuetAudio_GetCaptureLost(DUET_CAPTURE *capture, unsigned long long *lost);

/* Stops the deliveries (none begins once the call returns: from another
 * thread it waits for the one under way, from inside the callback that one
 * is the last, from inside another capture's or output's callback it does
 * not wait, as DuetAudio_CloseOutput) and closes the device; the call takes at most about 0.1 s: a device that has not closed
 * by then (SDL waiting on a frozen sound server) is left to close on the
 * keeper thread, which holds all it needs for that. In a page it is at
 * once: the tracks are stopped and the context closed. The capture is
 * freed; null is ignored. Caller's thread, or inside any callback of a
 * capture or an output. */
DUET_RESULT DuetAudio_CloseCapture(DUET_CAPTURE *capture);

/* ---- Devices ------------------------------------------------------------ */

typedef struct DUET_DEVICE_INFO {
  char name[256]; /* SDL's name, cut to fit; what DuetAudio_OpenCapture takes */
  int iscapture;  /* 1 for a capture device, 0 for playback */
  int channels;   /* the device's own; 0 when SDL cannot tell */
  int rate;       /* the device's own, Hz; 0 when SDL cannot tell */
  int isdefault;  /* 1 for the default device of its direction */
} DUET_DEVICE_INFO;

/* Writes up to `capacity` devices (playback first, then capture) into
 * `devices` and how many there are into *count (which may exceed
 * capacity; devices may be null when capacity is 0). SDL is asked on a
 * thread of its own, one at a time for the whole process, and its last
 * answer kept: the call waits for a fresh answer up to 16 ms (a frame) and
 * otherwise gives the last one, or gives it at once while the thread is
 * still asking (a frozen sound server does not answer); before any answer
 * has come it waits up to 2 s, and DUET_ERR_OUTPUT then, with *count 0.
 * No SDL or no device: 0 devices. Any thread, inside the callbacks too.
 * In a browser page, at once, only what a program can pick there: "Default
 * output" (2 channels, the page's context's) and, where a microphone can
 * be asked for, "Default input", both default, rates and the input's
 * channels 0. Not the browser's labels of its devices: it gives them only
 * once the user has allowed a microphone, and only in a promise, which
 * the page's one thread cannot wait for here. */
DUET_RESULT DuetAudio_GetDevices(DUET_DEVICE_INFO *devices, int capacity, int *count);

#ifdef __cplusplus
}
#endif

#endif
