#pragma once
// What fills the blocks of a sound output stream. An implementation
// overrides the one form that suits it: each default passes the block on to
// the next, older form, down to audioRequested, which leaves it as it is,
// so code written against any of them is called.
//
// Thread safety: a stream calls these on a thread of its own, ahead of the
// sound device (see ofSoundStream.h), from the stream's start to its stop.
// Nothing else waits for the call: one slower than its block's time makes
// only the stream's own sound break up, never the players'. It may make
// stream calls (stop, close, setup, the device list...), and shares what
// else it needs with the main thread through atomics or a lock of its own.
// NaN and infinities it writes are taken as silence.
#include "ofSoundBuffer.h"

class ofBaseSoundOutput {
public:
    virtual ~ofBaseSoundOutput() = default;

    // Passes the buffer's samples, frames, channels, device and tick on.
    virtual void audioOut(ofSoundBuffer& buffer);
    // Passes the samples, frames and channels on.
    virtual void audioOut(float* output, int bufferSize, int nChannels, int deviceID, unsigned long long tickCount);
    // Passes everything on to audioRequested.
    virtual void audioOut(float* output, int bufferSize, int nChannels);
    virtual void audioRequested(float* output, int bufferSize, int nChannels);
};
