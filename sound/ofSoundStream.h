#pragma once
// Sound streams: the application's own sound, made block by block by an
// ofBaseSoundOutput's audioOut and played through the same device as the
// players, mixed with their voices under the one peak limiter; and what a
// capture device records, handed block by block to an ofBaseSoundInput's
// audioIn. A listener the settings leave unnamed is the application.
//
//     ofSoundStreamSettings settings;
//     settings.numOutputChannels = 2;
//     settings.setOutListener(this);
//     ofSoundStreamSetup(settings);      // or ofSoundStreamSetup(2, 0);
//
// The output plays at the players' rate, 48 kHz; a stream asked for another
// rate gets its blocks at that rate and is converted. Output goes to the
// default device, whatever the settings name: the players play there.
//
// Rendered ahead. audioOut runs on a thread of the stream's own, which
// asks it for each of the device's blocks just before the device takes
// that block: a cushion ahead of the mix of 2 ms at least, grown at once
// when a block came late (or the thread woke late) and shrunk back slowly,
// a few ms once settled (3.4 ms the median seen in bench/loop; more on a
// machine so loaded that the thread wakes milliseconds late), and never
// more than numBuffers of its blocks (bufferSize
// frames each) or one device block, whichever is longer: where a new
// stream starts, 21 ms for the default 4 of 256 frames at 48 kHz. The
// device buffers numBuffers × bufferSize frames too (a power of two: SDL's
// PulseAudio playback holds one device block) when the stream is set up
// before the first sound loads; afterwards the players' device keeps its
// 1024-frame blocks. So what audioOut writes is heard about the cushion
// and a device block later. An audioOut too slow for its blocks' time is
// only its own sound missing (silence where a block was not ready): the
// players play on whole. audioIn runs on a thread of the input's own as
// well, handed each block as SDL's recording fills it (SDL's blocks are a
// power of two, no shorter than bufferSize nor than half the device's
// block) and looked for every quarter block; one too slow loses the
// oldest recorded blocks rather than holding up the recording. Measured
// through a PulseAudio server, audioOut's burst back in audioIn
// (bench/loop, 256-frame blocks): see docs/benchmarks.md.
//
// Several streams at once: each output stream's sound is mixed with the
// others' (summed before the limiter), and stopping one leaves the others
// playing.
//
// Thread safety: streams are made and destroyed on the main thread. Their
// calls (setup, start, stop, close, setOutput, setInput, the device list
// and the free functions below) may be made on the main thread or inside
// any stream's audioOut or audioIn; none waits on the sound server. The
// listeners are called from start to stop; none is called once stop or
// close has returned (made inside the listener's own call, that call is
// the last, and may finish after it returns), so a listener may go away
// then. A device opens, and reopens after a loss, on a thread of the
// engine's own.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"

class ofSoundDevice {
public:
    std::string name;
    int deviceID = -1;
    unsigned int inputChannels = 0;
    unsigned int outputChannels = 0;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
    std::vector<unsigned int> sampleRates;
};

// One line: the id, the name, the channels, the default marks.
std::ostream& operator<<(std::ostream& out, const ofSoundDevice& device);

class ofSoundStreamSettings {
public:
    std::size_t numOutputChannels = 0;
    std::size_t numInputChannels = 0;
    std::size_t sampleRate = 48000;
    std::size_t bufferSize = 256;
    // How many blocks the output may render ahead of the mix at most, and
    // the device buffers (1 to 16): the device's latency, and the most the
    // output's cushion grows to on a busy machine or for a listener slow
    // now and then (it renders a few ms ahead once settled).
    std::size_t numBuffers = 4;

    void setOutListener(ofBaseSoundOutput* listener) { outListener = listener; }
    void setInListener(ofBaseSoundInput* listener) { inListener = listener; }
    // Both listeners at once, for an object that is both (the application).
    template <class Listener>
    void setListener(Listener* listener) {
        if constexpr (std::is_base_of_v<ofBaseSoundOutput, Listener>) outListener = listener;
        if constexpr (std::is_base_of_v<ofBaseSoundInput, Listener>) inListener = listener;
    }
    ofBaseSoundOutput* getOutListener() const { return outListener; }
    ofBaseSoundInput* getInListener() const { return inListener; }

    // The capture device to record from, one of the device list's; unset:
    // the default one.
    void setInDevice(const ofSoundDevice& device) { inDevice = device; }
    const ofSoundDevice* getInDevice() const { return inDevice.deviceID >= 0 ? &inDevice : nullptr; }
    // Kept and reported back: the output plays on the default device (a
    // warning line says so when this is another).
    void setOutDevice(const ofSoundDevice& device) { outDevice = device; }
    const ofSoundDevice* getOutDevice() const { return outDevice.deviceID >= 0 ? &outDevice : nullptr; }

private:
    ofBaseSoundOutput* outListener = nullptr;
    ofBaseSoundInput* inListener = nullptr;
    ofSoundDevice inDevice;
    ofSoundDevice outDevice;
};

class ofSoundStream {
public:
    ofSoundStream();
    ~ofSoundStream();
    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // Closes what the stream had, takes the settings and starts. False,
    // with one error line, for settings it cannot play (no channel at all,
    // a rate or block size out of range, no listener for a direction).
    bool setup(const ofSoundStreamSettings& settings);
    // Another listener (null is ignored); a running stream goes on with it.
    void setOutput(ofBaseSoundOutput* output);
    void setInput(ofBaseSoundInput* input);

    // Starts the listeners' calls again after stop; false when not set up.
    bool start();
    // The listeners are not called once it returns; close waits no longer
    // than about 0.1 s for a capture device (a frozen server's is left to
    // close on its own).
    void stop();
    void close();

    // Playback devices first, then capture devices, numbered in that order.
    // A frame's time at most (16 ms) once a list has been had: a sound
    // server slow to answer (or frozen) gives the last list it gave. Empty,
    // with one error line, when it has never answered, after 2 s.
    std::vector<ofSoundDevice> getDeviceList() const;
    // The device list, one notice line per device.
    void printDeviceList() const;

    // Blocks handed to the listeners so far (the output's, else the input's).
    unsigned long long getTickCount() const;
    int getNumInputChannels() const;
    int getNumOutputChannels() const;
    int getSampleRate() const;
    int getBufferSize() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};

// The kit's own stream, for the free functions below.
ofSoundStream& ofSoundStreamGet();

void ofSoundStreamSetup(ofSoundStreamSettings& settings);
// With the application as the listener of both directions.
void ofSoundStreamSetup(int nOutputChannels, int nInputChannels, int sampleRate = 48000, int bufferSize = 256,
                        int nBuffers = 4);
// With a listener of one direction or both (an ofBaseSoundOutput, an
// ofBaseSoundInput, or the application, which is both).
template <class Listener>
void ofSoundStreamSetup(int nOutputChannels, int nInputChannels, Listener* listener, int sampleRate = 48000,
                        int bufferSize = 256, int nBuffers = 4) {
    ofSoundStreamSettings settings;
    settings.numOutputChannels = nOutputChannels < 0 ? 0 : std::size_t(nOutputChannels);
    settings.numInputChannels = nInputChannels < 0 ? 0 : std::size_t(nInputChannels);
    settings.sampleRate = sampleRate < 0 ? 0 : std::size_t(sampleRate);
    settings.bufferSize = bufferSize < 0 ? 0 : std::size_t(bufferSize);
    settings.numBuffers = nBuffers < 0 ? 0 : std::size_t(nBuffers);
    settings.setListener(listener);
    ofSoundStreamSetup(settings);
}
void ofSoundStreamStart();
void ofSoundStreamStop();
void ofSoundStreamClose();
// The device list, printed as notice lines, and returned.
std::vector<ofSoundDevice> ofSoundStreamListDevices();

// The listeners of a stream whose settings name none: the kit's runner
// names the application here while it runs (and null afterwards).
void ofSoundStreamSetDefaultListeners(ofBaseSoundOutput* output, ofBaseSoundInput* input);
// Stops every stream alive, the kit's own and the application's: the
// runner's last word to them before the application goes, and
// ofSoundShutdown's.
void ofSoundStreamStopAll();
