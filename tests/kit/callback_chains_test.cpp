// The sound-stream and touch forms of the app base: each default passes its
// call on down its chain to the form an application overrides, whichever
// that is, with the same values; the virtual operations keep their order;
// and an application destroyed through its output base is destroyed whole.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "ofBaseApp.h"

namespace {

// Overrides every stream and touch form. The one named by `answerAt`
// records what reached it; the others hand on to the kit's default, as if
// the application had not overridden them.
class ChainApp : public ofBaseApp {
public:
    explicit ChainApp(std::string answerAt) : answerAt_(std::move(answerAt)) {}
    std::string answer;
    const float* samplesSeen = nullptr;

    void audioIn(ofSoundBuffer& buffer) override {
        if (!answers("audioIn(buffer)")) ofBaseApp::audioIn(buffer);
    }
    void audioIn(float* in, int frames, int channels, int device, unsigned long long tick) override {
        if (!answers("audioIn(5)", in, frames, channels, device, tick))
            ofBaseApp::audioIn(in, frames, channels, device, tick);
    }
    void audioIn(float* in, int frames, int channels) override {
        if (!answers("audioIn(3)", in, frames, channels)) ofBaseApp::audioIn(in, frames, channels);
    }
    void audioReceived(float* in, int frames, int channels) override { answers("audioReceived", in, frames, channels); }

    void audioOut(ofSoundBuffer& buffer) override {
        if (!answers("audioOut(buffer)")) ofBaseApp::audioOut(buffer);
    }
    void audioOut(float* out, int frames, int channels, int device, unsigned long long tick) override {
        if (!answers("audioOut(5)", out, frames, channels, device, tick))
            ofBaseApp::audioOut(out, frames, channels, device, tick);
    }
    void audioOut(float* out, int frames, int channels) override {
        if (!answers("audioOut(3)", out, frames, channels)) ofBaseApp::audioOut(out, frames, channels);
    }
    void audioRequested(float* out, int frames, int channels) override {
        answers("audioRequested", out, frames, channels);
    }

    void touchDown(int x, int y, int id) override { touched("touchDown", x, y, id); }
    void touchMoved(int x, int y, int id) override { touched("touchMoved", x, y, id); }
    void touchUp(int x, int y, int id) override { touched("touchUp", x, y, id); }
    void touchDoubleTap(int x, int y, int id) override { touched("touchDoubleTap", x, y, id); }
    void touchCancelled(int x, int y, int id) override { touched("touchCancelled", x, y, id); }

private:
    bool answers(const std::string& form, float* samples = nullptr, int frames = 0, int channels = 0, int device = -1,
                 unsigned long long tick = 0) {
        if (form != answerAt_) return false;
        samplesSeen = samples;
        answer = form + " " + std::to_string(frames) + "x" + std::to_string(channels);
        if (device >= 0) answer += " device " + std::to_string(device) + " tick " + std::to_string(tick);
        return true;
    }
    void touched(const std::string& form, int x, int y, int id) {
        answer = form + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(id);
    }

    std::string answerAt_;
};

// Three stereo frames at 48 kHz from device 7's tenth block.
ofSoundBuffer block() {
    ofSoundBuffer buffer;
    buffer.allocate(3, 2);
    buffer.setSampleRate(48000);
    buffer.setDeviceID(7);
    buffer.setTickCount(9);
    return buffer;
}

struct ChainCase {
    const char* name;
    std::function<void(ofBaseApp&, ofSoundBuffer&)> call; // as a stream or the kit calls
    const char* answerAt;
    const char* expected;
    friend void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }
};

class CallbackChains : public testing::TestWithParam<ChainCase> {};

TEST_P(CallbackChains, ReachTheFormTheApplicationOverrodeWithTheSameValues) {
    ChainApp app(GetParam().answerAt);
    ofSoundBuffer buffer = block();
    GetParam().call(app, buffer);
    EXPECT_EQ(app.answer, GetParam().expected);
    if (app.samplesSeen) {
        EXPECT_EQ(app.samplesSeen, buffer.getBuffer().data()) << "the samples were copied";
    }
    EXPECT_EQ(app.mouseX, 0);
    EXPECT_EQ(app.mouseY, 0);
}

void inputBuffer(ofBaseApp& app, ofSoundBuffer& buffer) {
    static_cast<ofBaseSoundInput&>(app).audioIn(buffer);
}
void outputBuffer(ofBaseApp& app, ofSoundBuffer& buffer) {
    static_cast<ofBaseSoundOutput&>(app).audioOut(buffer);
}
void input5(ofBaseApp& app, ofSoundBuffer& b) {
    app.audioIn(b.getBuffer().data(), 3, 2, 4, 5);
}
void output5(ofBaseApp& app, ofSoundBuffer& b) {
    app.audioOut(b.getBuffer().data(), 3, 2, 4, 5);
}
void input3(ofBaseApp& app, ofSoundBuffer& b) {
    app.audioIn(b.getBuffer().data(), 3, 2);
}
void output3(ofBaseApp& app, ofSoundBuffer& b) {
    app.audioOut(b.getBuffer().data(), 3, 2);
}

ofTouchEventArgs touchAt(float x, float y, int id) {
    ofTouchEventArgs touch;
    touch.x = x;
    touch.y = y;
    touch.id = id;
    return touch;
}

template <void (ofBaseApp::*form)(ofTouchEventArgs&)>
void touch(ofBaseApp& app, ofSoundBuffer&) {
    ofTouchEventArgs args = touchAt(12.9f, -3.7f, 4);
    (app.*form)(args);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLink, CallbackChains,
    testing::Values(ChainCase{"InBufferToPointer", inputBuffer, "audioIn(5)", "audioIn(5) 3x2 device 7 tick 9"},
                    ChainCase{"InBufferToShortPointer", inputBuffer, "audioIn(3)", "audioIn(3) 3x2"},
                    ChainCase{"InBufferToReceived", inputBuffer, "audioReceived", "audioReceived 3x2"},
                    ChainCase{"InPointerToReceived", input5, "audioReceived", "audioReceived 3x2"},
                    ChainCase{"InShortPointerToReceived", input3, "audioReceived", "audioReceived 3x2"},
                    ChainCase{"OutBufferToPointer", outputBuffer, "audioOut(5)", "audioOut(5) 3x2 device 7 tick 9"},
                    ChainCase{"OutBufferToShortPointer", outputBuffer, "audioOut(3)", "audioOut(3) 3x2"},
                    ChainCase{"OutBufferToRequested", outputBuffer, "audioRequested", "audioRequested 3x2"},
                    ChainCase{"OutPointerToRequested", output5, "audioRequested", "audioRequested 3x2"},
                    ChainCase{"OutShortPointerToRequested", output3, "audioRequested", "audioRequested 3x2"},
                    ChainCase{"TouchDown", touch<&ofBaseApp::touchDown>, "", "touchDown 12 -3 4"},
                    ChainCase{"TouchMoved", touch<&ofBaseApp::touchMoved>, "", "touchMoved 12 -3 4"},
                    ChainCase{"TouchUp", touch<&ofBaseApp::touchUp>, "", "touchUp 12 -3 4"},
                    ChainCase{"TouchDoubleTap", touch<&ofBaseApp::touchDoubleTap>, "", "touchDoubleTap 12 -3 4"},
                    ChainCase{"TouchCancelled", touch<&ofBaseApp::touchCancelled>, "", "touchCancelled 12 -3 4"}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// An application that overrides nothing: every chain ends quietly in the
// kit's own defaults, and an output block is left as it was.
TEST(CallbackChains, EndInDefaultsThatLeaveTheBlockAlone) {
    ofBaseApp app;
    ofSoundBuffer buffer = block();
    buffer[0] = 0.25f;
    app.audioIn(buffer);
    app.audioOut(buffer);
    ofTouchEventArgs args = touchAt(1, 2, 3);
    app.touchDown(args);
    app.touchCancelled(args);
    EXPECT_EQ(buffer[0], 0.25f);
    EXPECT_EQ(buffer.getNumFrames(), 3u);
}

TEST(SoundBuffer, CountsWholeFramesOfItsChannels) {
    ofSoundBuffer buffer;
    EXPECT_EQ(buffer.getNumFrames(), 0u);
    buffer.allocate(5, 2);
    EXPECT_EQ(buffer.size(), 10u);
    EXPECT_EQ(buffer.getNumFrames(), 5u);
    buffer.setNumChannels(3); // 10 samples of 3 channels: 3 whole frames
    EXPECT_EQ(buffer.getNumFrames(), 3u);
    buffer.setNumChannels(0);
    EXPECT_EQ(buffer.getNumFrames(), 0u);
}

// A program written on the kit, as one that makes sound would be: it fills
// the legacy output form and counts its own end.
class TonesApp : public ofBaseApp {
public:
    explicit TonesApp(int& destroyed) : destroyed_(destroyed) {}
    ~TonesApp() override { ++destroyed_; }
    void audioRequested(float* output, int bufferSize, int nChannels) override {
        for (int i = 0; i < bufferSize * nChannels; ++i) output[i] = 0.5f;
    }

private:
    int& destroyed_;
};

TEST(KitProgram, FillsTheBlocksOfAStreamThroughTheLegacyFormAndDiesWholeThroughItsOutputBase) {
    int destroyed = 0;
    ofBaseSoundOutput* output = new TonesApp(destroyed);
    ofSoundBuffer buffer = block();
    output->audioOut(buffer);
    for (std::size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0.5f) << "sample " << i;
    delete output;
    EXPECT_EQ(destroyed, 1);
}

// The order of the virtual operations is what a program built against the
// kit was compiled with. Under the Itanium C++ ABI (GCC and Clang, on Linux,
// macOS and MinGW alike) a pointer to a virtual member function holds 1 plus
// the byte offset of its vtable slot, then the offset of the class part
// whose vtable that is. The ARM variant of that ABI (64-bit ARM Linux)
// keeps the byte offset as it is and says "virtual" in the low bit of the
// second word, the class part's offset doubled above it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
struct Slot {
    std::ptrdiff_t index;
    std::ptrdiff_t part;
};

template <class Pointer>
Slot slotOf(Pointer pointer) {
    static_assert(sizeof(Pointer) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &pointer, sizeof words);
#if defined(__aarch64__)
    EXPECT_EQ(words[1] & 1, 1) << "not virtual";
    return {words[0] / std::ptrdiff_t(sizeof(void*)), words[1] >> 1};
#else
    EXPECT_EQ(words[0] & 1, 1) << "not virtual";
    return {(words[0] - 1) / std::ptrdiff_t(sizeof(void*)), words[1]};
#endif
}

using App = ofBaseApp;
using Buffer = ofSoundBuffer;
using Long = unsigned long long;

TEST(BaseAppVirtuals, ComeInTheirDeclaredOrderAfterTheDestructor) {
    // In the primary vtable, shared with the input base: the destructor's
    // two slots (complete and deleting), then these.
    const Slot primary[] = {
        slotOf<void (App::*)(Buffer&)>(&App::audioIn),
        slotOf<void (App::*)(float*, int, int, int, Long)>(&App::audioIn),
        slotOf<void (App::*)(float*, int, int)>(&App::audioIn),
        slotOf<void (App::*)(float*, int, int)>(&App::audioReceived),
        slotOf<void (App::*)()>(&App::setup),
        slotOf<void (App::*)()>(&App::update),
        slotOf<void (App::*)()>(&App::draw),
        slotOf<void (App::*)()>(&App::exit),
        slotOf<void (App::*)(int, int)>(&App::windowResized),
        slotOf<void (App::*)(int)>(&App::keyPressed),
        slotOf<void (App::*)(int)>(&App::keyReleased),
        slotOf<void (App::*)(int, int)>(&App::mouseMoved),
        slotOf<void (App::*)(int, int, int)>(&App::mouseDragged),
        slotOf<void (App::*)(int, int, int)>(&App::mousePressed),
        slotOf<void (App::*)(int, int, int)>(&App::mouseReleased),
        slotOf<void (App::*)(int, int, float, float)>(&App::mouseScrolled),
        slotOf<void (App::*)(int, int)>(&App::mouseEntered),
        slotOf<void (App::*)(int, int)>(&App::mouseExited),
        slotOf<void (App::*)(ofDragInfo)>(&App::dragEvent),
        slotOf<void (App::*)(ofMessage)>(&App::gotMessage),
        slotOf<void (App::*)(ofEventArgs&)>(&App::setup),
        slotOf<void (App::*)(ofEventArgs&)>(&App::update),
        slotOf<void (App::*)(ofEventArgs&)>(&App::draw),
        slotOf<void (App::*)(ofEventArgs&)>(&App::exit),
        slotOf<void (App::*)(ofResizeEventArgs&)>(&App::windowResized),
        slotOf<void (App::*)(ofKeyEventArgs&)>(&App::keyPressed),
        slotOf<void (App::*)(ofKeyEventArgs&)>(&App::keyReleased),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseMoved),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseDragged),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mousePressed),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseReleased),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseScrolled),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseEntered),
        slotOf<void (App::*)(ofMouseEventArgs&)>(&App::mouseExited),
        slotOf<void (App::*)(ofDragInfo&)>(&App::dragged),
        slotOf<void (App::*)(ofMessage&)>(&App::messageReceived),
        slotOf<void (App::*)(int, int, int)>(&App::touchDown),
        slotOf<void (App::*)(int, int, int)>(&App::touchMoved),
        slotOf<void (App::*)(int, int, int)>(&App::touchUp),
        slotOf<void (App::*)(int, int, int)>(&App::touchDoubleTap),
        slotOf<void (App::*)(int, int, int)>(&App::touchCancelled),
        slotOf<void (App::*)(ofTouchEventArgs&)>(&App::touchDown),
        slotOf<void (App::*)(ofTouchEventArgs&)>(&App::touchMoved),
        slotOf<void (App::*)(ofTouchEventArgs&)>(&App::touchUp),
        slotOf<void (App::*)(ofTouchEventArgs&)>(&App::touchDoubleTap),
        slotOf<void (App::*)(ofTouchEventArgs&)>(&App::touchCancelled),
    };
    for (std::size_t i = 0; i < std::size(primary); ++i) {
        EXPECT_EQ(primary[i].index, std::ptrdiff_t(i) + 2) << "operation " << i;
        EXPECT_EQ(primary[i].part, 0) << "operation " << i;
    }

    // In the output base's own vtable, after its destructor.
    const Slot output[] = {
        slotOf<void (App::*)(Buffer&)>(&App::audioOut),
        slotOf<void (App::*)(float*, int, int, int, Long)>(&App::audioOut),
        slotOf<void (App::*)(float*, int, int)>(&App::audioOut),
        slotOf<void (App::*)(float*, int, int)>(&App::audioRequested),
    };
    App app;
    const std::ptrdiff_t outputPart =
        reinterpret_cast<char*>(static_cast<ofBaseSoundOutput*>(&app)) - reinterpret_cast<char*>(&app);
    ASSERT_GT(outputPart, 0);
    for (std::size_t i = 0; i < std::size(output); ++i) {
        EXPECT_EQ(output[i].index, std::ptrdiff_t(i) + 2) << "output operation " << i;
        EXPECT_EQ(output[i].part, outputPart) << "output operation " << i;
    }
}
#endif

} // namespace
