#pragma once
// What receives the blocks of a sound input stream. An implementation
// overrides the one form that suits it: each default passes the block on to
// the next, older form, down to audioReceived, which ignores it, so code
// written against any of them is called.
//
// Thread safety: a stream calls these on its audio thread, the capture
// device's, from the stream's start to its stop. The device waits for the
// call: an implementation must not lock, allocate, free, log, touch a file
// or wait, or recorded blocks are lost (the kit's own part of the call does
// none of these). It shares what it needs with the main thread through
// atomics.
#include "ofSoundBuffer.h"

class ofBaseSoundInput {
public:
    virtual ~ofBaseSoundInput() = default;

    // Passes the buffer's samples, frames, channels, device and tick on.
    virtual void audioIn(ofSoundBuffer& buffer);
    // Passes the samples, frames and channels on.
    virtual void audioIn(float* input, int bufferSize, int nChannels, int deviceID, unsigned long long tickCount);
    // Passes everything on to audioReceived.
    virtual void audioIn(float* input, int bufferSize, int nChannels);
    virtual void audioReceived(float* input, int bufferSize, int nChannels);
};
