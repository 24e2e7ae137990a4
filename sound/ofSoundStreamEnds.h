#pragma once
// The two ends of a sound stream that the engine calls on threads of its
// own: the output's, which asks the listener's audioOut for each block the
// engine renders ahead of the mix, and the input's, which hands each
// recorded block to the listener's audioIn. Each owns its ofSoundBuffer,
// made when it is, so a call only fills it, calls the listener and counts
// the block.
//
// Thread safety: made, attached and opened on any thread that may make
// stream calls (the main thread, or inside a listener); detached and
// closed on any, the end's own callback included: from another thread the
// call under way is waited for, from inside it that call is the last. Each
// end is held by a shared_ptr, which the call under way holds too, so an
// end let go of from inside its own call lives until the call returns.
#include <atomic>
#include <memory>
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

class ofSoundStreamOutput : public std::enable_shared_from_this<ofSoundStreamOutput> {
public:
    ofSoundStreamOutput(ofBaseSoundOutput& listener, const ofSoundStreamShape& shape);
    ~ofSoundStreamOutput() { detach(); }
    ofSoundStreamOutput(const ofSoundStreamOutput&) = delete;
    ofSoundStreamOutput& operator=(const ofSoundStreamOutput&) = delete;

    // Joins the listener's blocks to the system's mix, rendered
    // `leadFrames` (at the stream's rate) ahead of it; false when the
    // engine refuses.
    bool attach(DUET_SYSTEM* system, unsigned leadFrames);
    void detach();
    unsigned long long getTickCount() const { return ticks.load(std::memory_order_relaxed); }

    // The engine's callback (public so a test can be the engine's thread).
    static void fill(void* self, float* samples, unsigned int frames, int channels);

private:
    ofBaseSoundOutput& listener;
    ofSoundBuffer buffer;
    std::atomic<unsigned long long> ticks{0};
    std::atomic<DUET_OUTPUT*> output{nullptr};
};

class ofSoundStreamInput : public std::enable_shared_from_this<ofSoundStreamInput> {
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
    std::atomic<DUET_CAPTURE*> capture{nullptr};
};
