#pragma once
// What fills the blocks of a sound output stream. An implementation
// overrides the one form that suits it: each default passes the block on to
// the next, older form, down to audioRequested, which leaves it as it is,
// so code written against any of them is called.
//
// Thread safety: a stream calls these on its audio thread, the one that
// renders the sound device's blocks, from the stream's start to its stop.
// The device waits for the call: an implementation must not lock, allocate,
// free, log, touch a file or wait, or the sound breaks up (the kit's own
// part of the call does none of these). It shares what it needs with the
// main thread through atomics. NaN and infinities it writes are taken as
// silence.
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
