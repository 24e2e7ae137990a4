// The default forms of the stream callbacks: each hands the block to the
// next, older form of the same direction.
#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"

// A listener need override just one of the forms, since an unreplaced one passes the block on.
void ofBaseSoundInput::audioIn(ofSoundBuffer& buffer) {
    audioIn(buffer.getBuffer().data(), static_cast<int>(buffer.getNumFrames()),
            static_cast<int>(buffer.getNumChannels()), buffer.getDeviceID(), buffer.getTickCount());
}

// The device id and tick count are dropped here, so a listener that needs them overrides this form
// or the buffer one.
void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels, int, unsigned long long) {
    audioIn(input, bufferSize, nChannels);
}

void ofBaseSoundInput::audioIn(float* input, int bufferSize, int nChannels) {
    audioReceived(input, bufferSize, nChannels);
}

void ofBaseSoundInput::audioReceived(float*, int, int) {}

void ofBaseSoundOutput::audioOut(ofSoundBuffer& buffer) {
    // The pointer is the buffer's own storage, so what an older form writes lands in the block
    // itself.
    audioOut(buffer.getBuffer().data(), static_cast<int>(buffer.getNumFrames()),
             static_cast<int>(buffer.getNumChannels()), buffer.getDeviceID(), buffer.getTickCount());
}

void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels, int, unsigned long long) {
    audioOut(output, bufferSize, nChannels);
}

void ofBaseSoundOutput::audioOut(float* output, int bufferSize, int nChannels) {
    audioRequested(output, bufferSize, nChannels);
}

// Writes nothing: the block keeps whatever it held when handed over.
void ofBaseSoundOutput::audioRequested(float*, int, int) {}
