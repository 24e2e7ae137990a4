#include "ofSoundStream.h"

#include <algorithm>
#include <iomanip>

#include "audio_engine_streams.h"
#include "ofFmodSoundPlayer.h"
#include "ofLog.h"
#include "ofSoundStreamEnds.h"

namespace {

constexpr std::size_t minRate = 8000;
constexpr std::size_t maxRate = 384000;
constexpr std::size_t minFrames = 16;
constexpr std::size_t maxFrames = 8192;
constexpr std::size_t maxChannels = 32;

ofBaseSoundOutput* defaultOutput = nullptr;
ofBaseSoundInput* defaultInput = nullptr;

// Every stream alive, so the runner can stop them all before the
// application (their usual listener) goes. Main thread. Never destroyed:
// the kit's exit sequence stops them from an exit() called at any moment,
// after the statics made since the kit's start are gone.
std::vector<ofSoundStream*>& liveStreams() {
    static auto& streams = *new std::vector<ofSoundStream*>;
    return streams;
}

// The device's own block for a stream: the stream's blocks times their
// number, which is all the device buffers (SDL's PulseAudio playback holds
// one device block: a single 256-frame block, 5.3 ms, breaks up as soon as
// the machine is busy), as a power of two (as SDL's drivers like them)
// within the engine's range.
unsigned int deviceBlockFor(std::size_t frames) {
    unsigned int block = 64;
    while (block < frames && block < maxFrames) block *= 2;
    return block;
}

// Why the settings cannot be played, or null when they can.
const char* refusal(const ofSoundStreamSettings& s, ofBaseSoundOutput* out, ofBaseSoundInput* in) {
    if (s.numOutputChannels == 0 && s.numInputChannels == 0) return "no output or input channels asked for";
    if (s.numOutputChannels > maxChannels || s.numInputChannels > maxChannels) return "more than 32 channels asked for";
    if (s.sampleRate < minRate || s.sampleRate > maxRate) return "sample rate out of range (8000 to 384000)";
    if (s.bufferSize < minFrames || s.bufferSize > maxFrames) return "buffer size out of range (16 to 8192 frames)";
    if (s.numBuffers < 1 || s.numBuffers > 16) return "number of buffers out of range (1 to 16)";
    if (s.numOutputChannels > 0 && !out) return "no listener for the output (setOutListener)";
    if (s.numInputChannels > 0 && !in) return "no listener for the input (setInListener)";
    return nullptr;
}

} // namespace

class ofSoundStream::Impl {
public:
    ofSoundStreamSettings settings;
    ofBaseSoundOutput* outListener = nullptr;
    ofBaseSoundInput* inListener = nullptr;
    bool configured = false;
    std::unique_ptr<ofSoundStreamOutput> output;
    std::unique_ptr<ofSoundStreamInput> input;

    ofSoundStreamShape shape(std::size_t channels, const ofSoundDevice* device) const {
        return {int(channels), int(settings.bufferSize), int(settings.sampleRate), device ? device->deviceID : 0};
    }

    bool startOutput() {
        if (settings.numOutputChannels == 0) return true;
        output = std::make_unique<ofSoundStreamOutput>(*outListener,
                                                       shape(settings.numOutputChannels, settings.getOutDevice()));
        FMOD_SYSTEM* system = ofFmodSoundPlayer::getSystem(deviceBlockFor(settings.bufferSize * settings.numBuffers));
        if (output->attach(system)) return true;
        ofLogError("ofSoundStream") << "start(): the sound system refused the output";
        output.reset();
        return false;
    }

    bool startInput() {
        if (settings.numInputChannels == 0) return true;
        const ofSoundDevice* device = settings.getInDevice();
        input = std::make_unique<ofSoundStreamInput>(*inListener, shape(settings.numInputChannels, device));
        if (input->open(device ? device->name : std::string())) return true;
        ofLogError("ofSoundStream") << "start(): the input could not be started";
        input.reset();
        return false;
    }

    void stop() {
        output.reset();
        input.reset();
    }
};

// ---- Devices -----------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const ofSoundDevice& device) {
    out << "[" << device.deviceID << "] " << device.name << " [in:" << device.inputChannels
        << " out:" << device.outputChannels << "]";
    if (device.isDefaultInput) out << " (default in)";
    if (device.isDefaultOutput) out << " (default out)";
    return out;
}

std::vector<ofSoundDevice> ofSoundStream::getDeviceList() const {
    std::vector<ofSoundDevice> devices;
    int count = 0;
    if (DuetAudio_GetDevices(nullptr, 0, &count) != FMOD_OK) {
        ofLogError("ofSoundStream") << "getDeviceList(): the sound server did not answer";
        return devices;
    }
    std::vector<DUET_DEVICE_INFO> found(std::size_t(count) + 8); // room for devices that came meanwhile
    if (DuetAudio_GetDevices(found.data(), int(found.size()), &count) != FMOD_OK) return devices;
    found.resize(std::min(found.size(), std::size_t(count)));
    for (const DUET_DEVICE_INFO& info : found) {
        ofSoundDevice device;
        device.name = info.name;
        device.deviceID = int(devices.size());
        const unsigned int channels = unsigned(std::max(info.channels, 0));
        (info.iscapture ? device.inputChannels : device.outputChannels) = channels;
        (info.iscapture ? device.isDefaultInput : device.isDefaultOutput) = info.isdefault != 0;
        if (info.rate > 0) device.sampleRates.push_back(unsigned(info.rate));
        devices.push_back(device);
    }
    return devices;
}

void ofSoundStream::printDeviceList() const {
    for (const ofSoundDevice& device : getDeviceList()) ofLog(OF_LOG_NOTICE, "ofSoundStream") << device;
}

// ---- The stream ------------------------------------------------------------

ofSoundStream::ofSoundStream() : impl(std::make_unique<Impl>()) {
    liveStreams().push_back(this);
}

ofSoundStream::~ofSoundStream() {
    close();
    std::erase(liveStreams(), this);
}

bool ofSoundStream::setup(const ofSoundStreamSettings& settings) {
    close();
    ofBaseSoundOutput* out = settings.getOutListener() ? settings.getOutListener() : defaultOutput;
    ofBaseSoundInput* in = settings.getInListener() ? settings.getInListener() : defaultInput;
    if (const char* why = refusal(settings, out, in)) {
        ofLogError("ofSoundStream") << "setup(): " << why;
        return false;
    }
    const ofSoundDevice* outDevice = settings.getOutDevice();
    if (settings.numOutputChannels > 0 && outDevice && !outDevice->isDefaultOutput)
        ofLog(OF_LOG_WARNING, "ofSoundStream") << "setup(): the output plays on the default device, with the "
                                                  "sound players, not on \""
                                               << outDevice->name << "\"";
    impl->settings = settings;
    impl->outListener = out;
    impl->inListener = in;
    impl->configured = true;
    return start();
}

// A running stream goes on with the new listener.
void ofSoundStream::setOutput(ofBaseSoundOutput* output) {
    if (!output) return;
    impl->settings.setOutListener(output);
    impl->outListener = output;
    if (impl->output) {
        impl->stop();
        start();
    }
}

void ofSoundStream::setInput(ofBaseSoundInput* input) {
    if (!input) return;
    impl->settings.setInListener(input);
    impl->inListener = input;
    if (impl->input) {
        impl->stop();
        start();
    }
}

bool ofSoundStream::start() {
    if (!impl->configured) {
        ofLogError("ofSoundStream") << "start(): the stream is not set up";
        return false;
    }
    if (impl->output || impl->input) return true;
    if (impl->startOutput() && impl->startInput()) return true;
    impl->stop();
    return false;
}

void ofSoundStream::stop() {
    impl->stop();
}

void ofSoundStream::close() {
    impl->stop();
    impl->configured = false;
}

unsigned long long ofSoundStream::getTickCount() const {
    if (impl->output) return impl->output->getTickCount();
    return impl->input ? impl->input->getTickCount() : 0;
}

int ofSoundStream::getNumInputChannels() const {
    return int(impl->settings.numInputChannels);
}
int ofSoundStream::getNumOutputChannels() const {
    return int(impl->settings.numOutputChannels);
}
int ofSoundStream::getSampleRate() const {
    return int(impl->settings.sampleRate);
}
int ofSoundStream::getBufferSize() const {
    return int(impl->settings.bufferSize);
}

// ---- The kit's own stream and the free functions -----------------------------

// Never destroyed: an exit() on another thread (the audio thread's, inside
// the callback) would otherwise close it from there while the main thread
// runs the kit's exit sequence, which stops it in order.
ofSoundStream& ofSoundStreamGet() {
    static auto& stream = *new ofSoundStream;
    return stream;
}

void ofSoundStreamSetup(ofSoundStreamSettings& settings) {
    ofSoundStreamGet().setup(settings);
}

void ofSoundStreamSetup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize, int nBuffers) {
    ofSoundStreamSetup(nOutputChannels, nInputChannels, static_cast<ofBaseSoundOutput*>(nullptr), sampleRate,
                       bufferSize, nBuffers);
}

void ofSoundStreamStart() {
    ofSoundStreamGet().start();
}
void ofSoundStreamStop() {
    ofSoundStreamGet().stop();
}
void ofSoundStreamClose() {
    ofSoundStreamGet().close();
}

std::vector<ofSoundDevice> ofSoundStreamListDevices() {
    std::vector<ofSoundDevice> devices = ofSoundStreamGet().getDeviceList();
    for (const ofSoundDevice& device : devices) ofLog(OF_LOG_NOTICE, "ofSoundStream") << device;
    return devices;
}

void ofSoundStreamSetDefaultListeners(ofBaseSoundOutput* output, ofBaseSoundInput* input) {
    defaultOutput = output;
    defaultInput = input;
}

void ofSoundStreamStopAll() {
    for (ofSoundStream* stream : liveStreams()) stream->stop();
}
