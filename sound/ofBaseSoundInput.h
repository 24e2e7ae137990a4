#pragma once
// What receives the blocks of a sound input stream. An implementation
// overrides the one form that suits it: each default passes the block on to
// the next, older form, down to audioReceived, which ignores it, so code
// written against any of them is called.
//
// Thread safety: a stream calls these on a thread of its own, from the
// stream's start to its stop; the capture device never waits for the call.
// One slower than its block's time loses the oldest recorded blocks (see
// ofSoundStream.h). It may make stream calls, and shares what else it needs
// with the main thread through atomics or a lock of its own.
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
