#pragma once
// The two ends of a sound stream that the engine calls on its audio
// threads: the output's, which asks the listener's audioOut for each block
// the mix needs, and the input's, which hands each recorded block to the
// listener's audioIn. Each owns its ofSoundBuffer, made when it is, so a
// call on the audio thread only fills it, calls the listener and counts
// the block: no lock, allocation, free or I/O of the kit's own.
//
// Thread safety: made, attached, opened and closed on the main thread; the
// listener is called on an audio thread in between, and never once detach
// or close has returned.
#include <atomic>
#include <string>

#include "audio_engine_streams.h"
#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"
#include "ofSoundBuffer.h"

struct ofSoundStreamShape {
    int channels = 0;
    int frames = 0;
    int sampleRate = 0;
    int deviceID = 0;
};

class ofSoundStreamOutput {
public:
    ofSoundStreamOutput(ofBaseSoundOutput& listener, const ofSoundStreamShape& shape);
    ~ofSoundStreamOutput() { detach(); }
    ofSoundStreamOutput(const ofSoundStreamOutput&) = delete;
    ofSoundStreamOutput& operator=(const ofSoundStreamOutput&) = delete;

    // Joins the listener's blocks to the system's mix; false when the
    // engine refuses.
    bool attach(FMOD_SYSTEM* system);
    void detach();
    unsigned long long getTickCount() const { return ticks.load(std::memory_order_relaxed); }

    // The engine's callback (public so a test can be the audio thread).
    static void fill(void* self, float* samples, unsigned int frames, int channels);

private:
    ofBaseSoundOutput& listener;
    ofSoundBuffer buffer;
    std::atomic<unsigned long long> ticks{0};
    FMOD_SYSTEM* system = nullptr;
};

class ofSoundStreamInput {
public:
    ofSoundStreamInput(ofBaseSoundInput& listener, const ofSoundStreamShape& shape);
    ~ofSoundStreamInput() { close(); }
    ofSoundStreamInput(const ofSoundStreamInput&) = delete;
    ofSoundStreamInput& operator=(const ofSoundStreamInput&) = delete;

    // Starts recording from the named capture device (empty: the default
    // one); false when the engine refuses. A device that does not open is
    // told in one error line, from the engine's thread, and the listener
    // is not called until it opens.
    bool open(const std::string& deviceName);
    void close();
    unsigned long long getTickCount() const { return ticks.load(std::memory_order_relaxed); }

    // The engine's callbacks (public so a test can be their threads).
    static void deliver(void* self, float* samples, unsigned int frames, int channels);
    static void stateChanged(void* self, int state);

private:
    ofBaseSoundInput& listener;
    ofSoundBuffer buffer;
    std::atomic<unsigned long long> ticks{0};
    std::string deviceName;
    std::atomic<bool> missingTold{false};
    DUET_CAPTURE* capture = nullptr;
};
