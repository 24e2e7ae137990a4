#include "ofSoundStreamEnds.h"

#include <algorithm>

#include "ofLog.h"

namespace {

// Frames and channels must not be negative: the casts to size_t would turn -1 into a huge size.
void shapeBuffer(ofSoundBuffer& buffer, const ofSoundStreamShape& shape) {
    buffer.allocate(std::size_t(shape.frames), std::size_t(shape.channels));
    buffer.setSampleRate(unsigned(shape.sampleRate));
    buffer.setDeviceID(shape.deviceID);
}

} // namespace

// ---- Output ----------------------------------------------------------------

ofSoundStreamOutput::ofSoundStreamOutput(ofBaseSoundOutput& listener, const ofSoundStreamShape& shape)
    : listener(listener) {
    shapeBuffer(buffer, shape);
}

bool ofSoundStreamOutput::attach(DUET_SYSTEM* target, unsigned leadFrames) {
    detach();
    DUET_OUTPUT* opened = nullptr;
    if (DuetAudio_OpenOutput(target, fill, this, int(buffer.getNumChannels()), unsigned(buffer.getNumFrames()),
                             int(buffer.getSampleRate()), leadFrames, &opened) != DUET_OK)
        return false;
    output.store(opened);
    return true;
}

void ofSoundStreamOutput::detach() {
    if (DUET_OUTPUT* open = output.exchange(nullptr)) DuetAudio_CloseOutput(open);
}

// The output's thread. The listener gets a silent block each time, so one
// that writes nothing is silence; a listener that resized the buffer is
// copied as far as both go. The call holds the end, which a stop inside
// the listener may let go of.
void ofSoundStreamOutput::fill(void* self, float* samples, unsigned int frames, int channels) {
    const std::shared_ptr<ofSoundStreamOutput> held = static_cast<ofSoundStreamOutput*>(self)->shared_from_this();
    ofSoundStreamOutput& out = *held;
    std::vector<float>& data = out.buffer.getBuffer();
    std::fill(data.begin(), data.end(), 0.f);
    const unsigned long long tick = out.ticks.load(std::memory_order_relaxed);
    out.buffer.setTickCount(tick);
    out.listener.audioOut(out.buffer);
    const std::size_t wanted = std::size_t(frames) * std::size_t(channels);
    std::copy_n(data.begin(), std::min(wanted, data.size()), samples);
    out.ticks.store(tick + 1, std::memory_order_relaxed);
}

// ---- Input -----------------------------------------------------------------

ofSoundStreamInput::ofSoundStreamInput(ofBaseSoundInput& listener, const ofSoundStreamShape& shape)
    : listener(listener) {
    shapeBuffer(buffer, shape);
}

bool ofSoundStreamInput::open(const std::string& name) {
    close();
    deviceName = name;
    missingTold.store(false);
    DUET_CAPTURE* opened = nullptr;
    if (DuetAudio_OpenCapture(name.c_str(), int(buffer.getSampleRate()), int(buffer.getNumChannels()),
                              unsigned(buffer.getNumFrames()), deliver, stateChanged, this, &opened) != DUET_OK)
        return false;
    capture.store(opened);
    return true;
}

void ofSoundStreamInput::close() {
    if (DUET_CAPTURE* open = capture.exchange(nullptr)) DuetAudio_CloseCapture(open);
}

// The capture's delivering thread; the call holds the end, as the
// output's does.
void ofSoundStreamInput::deliver(void* self, float* samples, unsigned int frames, int channels) {
    const std::shared_ptr<ofSoundStreamInput> held = static_cast<ofSoundStreamInput*>(self)->shared_from_this();
    ofSoundStreamInput& in = *held;
    std::vector<float>& data = in.buffer.getBuffer();
    std::copy_n(samples, std::min(std::size_t(frames) * std::size_t(channels), data.size()), data.begin());
    const unsigned long long tick = in.ticks.load(std::memory_order_relaxed);
    in.buffer.setTickCount(tick);
    in.listener.audioIn(in.buffer);
    in.ticks.store(tick + 1, std::memory_order_relaxed);
}

// The engine's keeper thread: said once, the first time the device fails
// to open; a device that opens later simply starts the calls.
void ofSoundStreamInput::stateChanged(void* self, int state) {
    auto& in = *static_cast<ofSoundStreamInput*>(self);
    // The state is tested first, so other states do not use up the one message. exchange returns
    // the old value: false the first time, true after.
    if (state != DUET_CAPTURE_MISSING || in.missingTold.exchange(true)) return;
    if (in.deviceName.empty())
        ofLogError("ofSoundStream") << "setup(): no capture device to record from; audioIn is not called";
    else
        ofLogError("ofSoundStream") << "setup(): the capture device \"" << in.deviceName
                                    << "\" could not be opened; audioIn is not called";
}
