#include "ofSoundStream.h"

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <mutex>

#include "audio_engine_streams.h"
#include "ofFmodSoundPlayer.h"
#include "ofLog.h"
#include "ofSoundStreamEnds.h"

namespace {

// Setup applies these bounds before it stores any settings, so the narrowing to int in Impl::shape
// and in the getters keeps every value.
constexpr std::size_t minRate = 8000;
constexpr std::size_t maxRate = 384000;
constexpr std::size_t minFrames = 16;
constexpr std::size_t maxFrames = 8192;
constexpr std::size_t maxChannels = 32;

// Set by the runner on the main thread, read by a setup inside a listener.
std::atomic<ofBaseSoundOutput*> defaultOutput{nullptr};
std::atomic<ofBaseSoundInput*> defaultInput{nullptr};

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
    // Doubling from 64, 4 blocks of 256 frames give 1024, 4 of 300 give 2048, and 16 of 8192 stop
    // at the cap of 8192.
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
    // The ends are built on a reference to their listener, so a direction with channels must have
    // one; a direction without channels needs none.
    if (s.numOutputChannels > 0 && !out) return "no listener for the output (setOutListener)";
    if (s.numInputChannels > 0 && !in) return "no listener for the input (setInListener)";
    return nullptr;
}

} // namespace

// A stream's state, which the main thread and the listeners' threads (a
// stream call inside audioOut or audioIn) may both touch: under the lock,
// which is never held while an end closes (that waits for the listener's
// call under way, which may be making a stream call).
class ofSoundStream::Impl {
public:
    std::mutex lock;
    ofSoundStreamSettings settings;
    ofBaseSoundOutput* outListener = nullptr;
    ofBaseSoundInput* inListener = nullptr;
    bool configured = false;
    std::shared_ptr<ofSoundStreamOutput> output;
    std::shared_ptr<ofSoundStreamInput> input;

    ofSoundStreamShape shape(std::size_t channels, const ofSoundDevice* device) const {
        return {int(channels), int(settings.bufferSize), int(settings.sampleRate), device ? device->deviceID : 0};
    }

    // Under the lock.
    bool startOutput(std::shared_ptr<ofSoundStreamOutput>& started) {
        if (settings.numOutputChannels == 0) return true;
        started = std::make_shared<ofSoundStreamOutput>(*outListener,
                                                        shape(settings.numOutputChannels, settings.getOutDevice()));
        const std::size_t lead = settings.bufferSize * settings.numBuffers;
        DUET_SYSTEM* system = ofFmodSoundPlayer::getSystem(deviceBlockFor(lead));
        if (started->attach(system, unsigned(lead))) return true;
        ofLogError("ofSoundStream") << "start(): the sound system refused the output";
        started.reset();
        return false;
    }

    // Under the lock.
    bool startInput(std::shared_ptr<ofSoundStreamInput>& started) {
        if (settings.numInputChannels == 0) return true;
        const ofSoundDevice* device = settings.getInDevice();
        started = std::make_shared<ofSoundStreamInput>(*inListener, shape(settings.numInputChannels, device));
        if (started->open(device ? device->name : std::string())) return true;
        ofLogError("ofSoundStream") << "start(): the input could not be started";
        started.reset();
        return false;
    }

    // Takes the ends out under the lock and closes them after it.
    void stop() {
        std::shared_ptr<ofSoundStreamOutput> out;
        std::shared_ptr<ofSoundStreamInput> in;
        {
            std::lock_guard<std::mutex> held(lock);
            out = std::move(output);
            in = std::move(input);
        }
        if (out) out->detach();
        if (in) in->close();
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
    // One call, as a rule: each may ask the sound server afresh.
    std::vector<DUET_DEVICE_INFO> found(64);
    int count = 0;
    for (int asked = 0; asked < 2; ++asked) {
        if (DuetAudio_GetDevices(found.data(), int(found.size()), &count) != DUET_OK) {
            ofLogError("ofSoundStream") << "getDeviceList(): the sound server did not answer";
            return devices;
        }
        if (std::size_t(count) <= found.size()) break;
        found.resize(std::size_t(count) + 8); // room for devices that came meanwhile
    }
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
    // Once the entry is gone, ofSoundStreamStopAll can no longer reach the destroyed stream.
    std::erase(liveStreams(), this);
}

bool ofSoundStream::setup(const ofSoundStreamSettings& settings) {
    close();
    ofBaseSoundOutput* out = settings.getOutListener() ? settings.getOutListener() : defaultOutput.load();
    ofBaseSoundInput* in = settings.getInListener() ? settings.getInListener() : defaultInput.load();
    if (const char* why = refusal(settings, out, in)) {
        ofLogError("ofSoundStream") << "setup(): " << why;
        return false;
    }
    const ofSoundDevice* outDevice = settings.getOutDevice();
    if (settings.numOutputChannels > 0 && outDevice && !outDevice->isDefaultOutput)
        ofLog(OF_LOG_WARNING, "ofSoundStream") << "setup(): the output plays on the default device, with the "
                                                  "sound players, not on \""
                                               << outDevice->name << "\"";
    {
        std::lock_guard<std::mutex> held(impl->lock);
        impl->settings = settings;
        impl->outListener = out;
        impl->inListener = in;
        impl->configured = true;
    }
    return start();
}

// A running stream goes on with the new listener.
void ofSoundStream::setOutput(ofBaseSoundOutput* output) {
    if (!output) return;
    bool running = false;
    {
        std::lock_guard<std::mutex> held(impl->lock);
        impl->settings.setOutListener(output);
        impl->outListener = output;
        running = impl->output != nullptr;
    }
    if (running) {
        impl->stop();
        start();
    }
}

void ofSoundStream::setInput(ofBaseSoundInput* input) {
    if (!input) return;
    bool running = false;
    {
        std::lock_guard<std::mutex> held(impl->lock);
        impl->settings.setInListener(input);
        impl->inListener = input;
        running = impl->input != nullptr;
    }
    if (running) {
        impl->stop();
        start();
    }
}

bool ofSoundStream::start() {
    std::shared_ptr<ofSoundStreamOutput> out;
    std::shared_ptr<ofSoundStreamInput> in;
    {
        std::lock_guard<std::mutex> held(impl->lock);
        if (!impl->configured) {
            ofLogError("ofSoundStream") << "start(): the stream is not set up";
            return false;
        }
        if (impl->output || impl->input) return true;
        if (impl->startOutput(out) && impl->startInput(in)) {
            impl->output = std::move(out);
            impl->input = std::move(in);
            return true;
        }
    }
    if (out) out->detach();
    return false;
}

void ofSoundStream::stop() {
    impl->stop();
}

void ofSoundStream::close() {
    impl->stop();
    std::lock_guard<std::mutex> held(impl->lock);
    impl->configured = false;
}

unsigned long long ofSoundStream::getTickCount() const {
    std::lock_guard<std::mutex> held(impl->lock);
    if (impl->output) return impl->output->getTickCount();
    return impl->input ? impl->input->getTickCount() : 0;
}

int ofSoundStream::getNumInputChannels() const {
    std::lock_guard<std::mutex> held(impl->lock);
    return int(impl->settings.numInputChannels);
}
int ofSoundStream::getNumOutputChannels() const {
    std::lock_guard<std::mutex> held(impl->lock);
    return int(impl->settings.numOutputChannels);
}
int ofSoundStream::getSampleRate() const {
    std::lock_guard<std::mutex> held(impl->lock);
    return int(impl->settings.sampleRate);
}
int ofSoundStream::getBufferSize() const {
    std::lock_guard<std::mutex> held(impl->lock);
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
    // The result is dropped, so a caller learns of a failure from the log alone.
    ofSoundStreamGet().setup(settings);
}

void ofSoundStreamSetup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize, int nBuffers) {
    // The cast gives the template a listener type to deduce. Being null, it leaves both listeners
    // unset, and setup falls back to the default ones.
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
    // Stop leaves the list unchanged, so the loop stays valid, and the streams remain set up and
    // could be started again.
    for (ofSoundStream* stream : liveStreams()) stream->stop();
}
