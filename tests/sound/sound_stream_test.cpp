// The kit's sound streams on the recording engine: what a set-up asks of
// the engine, how the engine's callbacks reach the listeners (the test
// plays the audio threads), the refusals, the device list, and the order
// of the shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ofFmodSoundPlayer.h"
#include "ofSoundPlayer.h"
#include "ofSoundStream.h"
#include "recording_engine.h"

namespace {

using Calls = std::vector<std::string>;

// A listener of both directions, as an application is, that keeps what
// each call showed it.
class Listener : public ofBaseSoundOutput, public ofBaseSoundInput {
public:
    void audioOut(ofSoundBuffer& buffer) override {
        outTicks.push_back(buffer.getTickCount());
        outFrames = buffer.getNumFrames();
        outChannels = buffer.getNumChannels();
        outRate = buffer.getSampleRate();
        // Checked before the loop below writes. That fill starts at 1, not 0, so a block that came
        // back uncleared would fail this check on the next call.
        silentBefore = true;
        for (std::size_t i = 0; i < buffer.size(); ++i) silentBefore = silentBefore && buffer[i] == 0.f;
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i) + 1.f;
    }
    void audioIn(ofSoundBuffer& buffer) override {
        inTicks.push_back(buffer.getTickCount());
        inDevice = buffer.getDeviceID();
        // -1 marks an empty block, which has no first sample to read.
        inFirst = buffer.size() ? buffer[0] : -1.f;
        inFrames = buffer.getNumFrames();
        inChannels = buffer.getNumChannels();
    }
    // The ticks collect over all calls, so their order and number can be checked; the fields below
    // keep what the last call showed.
    std::vector<unsigned long long> outTicks, inTicks;
    std::size_t outFrames = 0, outChannels = 0, inFrames = 0, inChannels = 0;
    unsigned outRate = 0;
    bool silentBefore = false;
    int inDevice = -1;
    float inFirst = 0;
};

// One that overrides only the oldest form, which the defaults reach.
class OldListener : public ofBaseSoundOutput {
public:
    // Touches the first sample only, which is enough to show that the pointer leads to the block
    // the engine plays.
    void audioRequested(float* output, int bufferSize, int nChannels) override {
        frames = bufferSize;
        channels = nChannels;
        output[0] = 0.5f;
    }
    int frames = 0, channels = 0;
};

class SoundStreamOnRecordingEngine : public testing::Test {
protected:
    void SetUp() override {
        // The order counts: the stream is closed before the system it plays on, and the reset
        // comes last, so that the calls made by this cleaning up are forgotten.
        ofSoundStreamClose();
        // The players' system can outlive a test. Left open, it would be joined by the next
        // set-up, which would then record no DuetAudio_System_Create.
        ofFmodSoundPlayer::closeFmod();
        ofSoundStreamSetDefaultListeners(nullptr, nullptr);
        recordingEngine::reset();
    }
    void TearDown() override {
        ofSoundStreamClose();
        // The default listeners may point at this fixture's listener, which is gone after the
        // test, so they are cleared once the stream is closed.
        ofSoundStreamSetDefaultListeners(nullptr, nullptr);
    }

    // The engine's output callback asked for one block, as the mix asks.
    std::vector<float> renderBlock(unsigned frames, int channels) {
        // 16 frames of 2 channels make 32 floats. They start at zero and stay so when no output is
        // open.
        std::vector<float> block(std::size_t(frames) * std::size_t(channels), 0.f);
        const recordingEngine::StreamHooks& hooks = recordingEngine::hooks();
        if (hooks.output) hooks.output(hooks.outputUser, block.data(), frames, channels);
        return block;
    }
    // A recorded block handed over, as SDL's capture thread hands it.
    void recordBlock(unsigned frames, int channels, float value) {
        std::vector<float> block(std::size_t(frames) * std::size_t(channels), value);
        const recordingEngine::StreamHooks& hooks = recordingEngine::hooks();
        if (hooks.capture) hooks.capture(hooks.captureUser, block.data(), frames, channels);
    }

    Listener listener;
};

TEST_F(SoundStreamOnRecordingEngine, ASetUpOpensTheSystemWithTheStreamsBlocksThenTheOutputAndTheCapture) {
    // 256 frames times 4 blocks give the 1024 that shows twice: as the device's buffer and as the
    // output's lead. The capture gets the plain block of 256 and opens last.
    ofSoundStreamSetup(2, 1, &listener, 48000, 256, 4);
    EXPECT_EQ(recordingEngine::takeCalls(), (Calls{
                                                "DuetAudio_System_Create(system1)",
                                                "DuetAudio_System_GetDSPBufferSize(system1)",
                                                "DuetAudio_System_SetDSPBufferSize(system1, 1024, 3)",
                                                "DuetAudio_System_Init(system1, 32, 0, null)",
                                                "DuetAudio_OpenOutput(system1, 2, 256, 48000, 1024)",
                                                "DuetAudio_OpenCapture(\"\", 48000, 1, 256)",
                                            }));
}

// The device buffers the stream's blocks times their number, a power of
// two: the block count is the output's latency.
TEST_F(SoundStreamOnRecordingEngine, TheDevicesBlockIsTheStreamsBlocksTimesTheirNumber) {
    struct Case {
        int frames, buffers;
        const char* call;
    };
    // The product is rounded up to a power of two and held between 64 and 8192: 300 x 2 = 600
    // becomes 1024, 16 x 1 = 16 becomes 64, and 4096 x 16 = 65536 becomes 8192.
    for (Case c :
         {Case{256, 4, "1024"}, Case{256, 1, "256"}, Case{300, 2, "1024"}, Case{16, 1, "64"}, Case{4096, 16, "8192"}}) {
        // Each case needs a new system, because the buffer size is set while the system is being
        // opened; a stream that joins an open one does not change it.
        ofSoundStreamClose();
        ofFmodSoundPlayer::closeFmod();
        recordingEngine::reset();
        ofSoundStreamSetup(2, 0, &listener, 48000, c.frames, c.buffers);
        const Calls calls = recordingEngine::takeCalls();
        // Ends the test here if the set-up stopped short, since calls[2] would then read past the
        // end.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[2], "DuetAudio_System_SetDSPBufferSize(system1, " + std::string(c.call) + ", 3)")
            << c.frames << " x " << c.buffers;
    }
}

// Set up after the players' system exists, the stream joins it as it is.
TEST_F(SoundStreamOnRecordingEngine, AStreamSetUpAfterALoadJoinsThePlayersSystem) {
    ofSoundPlayer player;
    ASSERT_TRUE(player.load("sample.wav"));
    // Forgets the calls that opened the system for the load. What is left is the output alone,
    // with 512 x 4 = 2048 frames of lead and no new buffer size.
    recordingEngine::takeCalls();
    ofSoundStreamSetup(2, 0, &listener, 44100, 512, 4);
    EXPECT_EQ(recordingEngine::takeCalls(), (Calls{"DuetAudio_OpenOutput(system1, 2, 512, 44100, 2048)"}));
}

// The players' device is the output's: another one asked for is said, and
// the stream plays on.
TEST_F(SoundStreamOnRecordingEngine, AnotherOutputDeviceIsOneWarningAndTheStreamPlaysOnTheDefault) {
    ofSoundStreamSettings settings;
    settings.numOutputChannels = 2;
    settings.setOutListener(&listener);
    ofSoundDevice headphones;
    headphones.name = "Headphones";
    headphones.deviceID = 1;
    settings.setOutDevice(headphones);
    // Started just before the set-up, so the text compared is what the set-up printed, and a
    // second line would fail the test.
    testing::internal::CaptureStderr();
    ofSoundStreamSetup(settings);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[warning] ofSoundStream: setup(): the output plays on the default device, with the sound players, "
              "not on \"Headphones\"\n");
    // The hook is set, so the output was opened in spite of the warning.
    EXPECT_TRUE(recordingEngine::hooks().output);
}

TEST_F(SoundStreamOnRecordingEngine, TheOutputCallbackAsksTheListenerForASilentBlockAndPlaysWhatItWrote) {
    ofSoundStreamSetup(2, 0, &listener, 44100, 16, 4);
    std::vector<float> written(32);
    // The listener's fill for 16 frames of 2 channels: 1 to 32. It is the same for each block, so
    // the ticks 0, 1, 2 are what tells the blocks apart.
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = float(i) + 1.f;
    for (int block = 0; block < 3; ++block) EXPECT_EQ(renderBlock(16, 2), written);
    EXPECT_TRUE(listener.silentBefore);
    EXPECT_EQ(listener.outTicks, (std::vector<unsigned long long>{0, 1, 2}));
    EXPECT_EQ(listener.outFrames, 16u);
    EXPECT_EQ(listener.outChannels, 2u);
    EXPECT_EQ(listener.outRate, 44100u);
    // Counts the blocks played, so it is one past the last tick handed out.
    EXPECT_EQ(ofSoundStreamGet().getTickCount(), 3u);
}

TEST_F(SoundStreamOnRecordingEngine, TheOldestOutputFormIsReachedThroughTheDefaults) {
    OldListener old;
    ofSoundStreamSetup(1, 0, &old, 48000, 32, 2);
    EXPECT_EQ(renderBlock(32, 1)[0], 0.5f);
    EXPECT_EQ(old.frames, 32);
    EXPECT_EQ(old.channels, 1);
}

TEST_F(SoundStreamOnRecordingEngine, TheCaptureCallbackHandsEachBlockToAudioInWithTheDeviceAndTick) {
    ofSoundStreamSettings settings;
    settings.numInputChannels = 2;
    settings.bufferSize = 64;
    settings.setInListener(&listener);
    ofSoundDevice device;
    device.name = "Microphone";
    device.deviceID = 3;
    settings.setInDevice(device);
    ofSoundStreamSetup(settings);
    // An input alone opens no system: the capture is the sole call. The rate was not set above and
    // comes out as 48000.
    EXPECT_EQ(recordingEngine::takeCalls(), (Calls{"DuetAudio_OpenCapture(\"Microphone\", 48000, 2, 64)"}));
    recordBlock(64, 2, 0.25f);
    recordBlock(64, 2, 0.5f);
    EXPECT_EQ(listener.inTicks, (std::vector<unsigned long long>{0, 1}));
    EXPECT_EQ(listener.inDevice, 3);
    // The listener keeps the latest block's first sample, hence 0.5 and not the 0.25 of the block
    // before.
    EXPECT_EQ(listener.inFirst, 0.5f);
    EXPECT_EQ(listener.inFrames, 64u);
    EXPECT_EQ(listener.inChannels, 2u);
}

// A device that does not open is said once, however often the engine
// tries it again, and nothing is called.
TEST_F(SoundStreamOnRecordingEngine, AMissingCaptureDeviceIsOneErrorLine) {
    ofSoundStreamSetup(0, 1, &listener);
    // A copy, so the callbacks stay at hand whatever happens to the live hooks meanwhile.
    const recordingEngine::StreamHooks hooks = recordingEngine::hooks();
    ASSERT_TRUE(hooks.captureState);
    testing::internal::CaptureStderr();
    // Two tries that find nothing, then a lost report: three callbacks, one line. Stderr is
    // captured after the set-up, so that line comes from the callbacks.
    hooks.captureState(hooks.captureUser, DUET_CAPTURE_MISSING);
    hooks.captureState(hooks.captureUser, DUET_CAPTURE_MISSING);
    hooks.captureState(hooks.captureUser, DUET_CAPTURE_LOST);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ error ] ofSoundStream: setup(): no capture device to record from; audioIn is not called\n");
    EXPECT_TRUE(listener.inTicks.empty());
}

TEST_F(SoundStreamOnRecordingEngine, SettingsItCannotPlayAreOneErrorLineAndNoEngineCall) {
    struct Case {
        int out, in, rate, frames, buffers;
        const char* why;
    };
    // Each case breaks one rule and keeps to the others, so the message can give no other reason:
    // 33 is one over the 32 channels, 8 frames lie below 16, and 0 buffers below 1.
    const Case cases[] = {
        {0, 0, 48000, 256, 4, "no output or input channels asked for"},
        {33, 0, 48000, 256, 4, "more than 32 channels asked for"},
        {2, 0, 100, 256, 4, "sample rate out of range (8000 to 384000)"},
        {2, 0, 48000, 8, 4, "buffer size out of range (16 to 8192 frames)"},
        {2, 0, 48000, 256, 0, "number of buffers out of range (1 to 16)"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        ofSoundStreamSetup(c.out, c.in, &listener, c.rate, c.frames, c.buffers);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[ error ] ofSoundStream: setup(): " + std::string(c.why) + "\n");
        // No call at all, not even DuetAudio_System_Create: the settings are checked before the
        // system is opened.
        EXPECT_TRUE(recordingEngine::takeCalls().empty()) << c.why;
    }
}

// Without a listener in the settings the stream takes the default ones
// (the runner's application); without those either, it refuses.
TEST_F(SoundStreamOnRecordingEngine, TheDefaultListenersStandInForUnnamedOnes) {
    testing::internal::CaptureStderr();
    // SetUp cleared the default listeners, so neither direction has one. One line is printed, for
    // the output, though an input was asked for too.
    ofSoundStreamSetup(2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ error ] ofSoundStream: setup(): no listener for the output (setOutListener)\n");
    ofSoundStreamSetDefaultListeners(&listener, &listener);
    ofSoundStreamSetup(2, 1);
    // One block each way, of the 256 frames a set-up uses when it names no size.
    renderBlock(256, 2);
    recordBlock(256, 1, 0.1f);
    EXPECT_EQ(listener.outTicks.size(), 1u);
    EXPECT_EQ(listener.inTicks.size(), 1u);
}

TEST_F(SoundStreamOnRecordingEngine, StopLetsGoOfBothEndsAndStartTakesThemUpAgain) {
    ofSoundStreamSetup(2, 1, &listener);
    recordingEngine::takeCalls();
    ofSoundStreamStop();
    // The output is let go before the capture, and the system stays open: the start below opens
    // both ends on system1 without creating it again.
    EXPECT_EQ(recordingEngine::takeCalls(),
              (Calls{"DuetAudio_CloseOutput(output1)", "DuetAudio_CloseCapture(capture1)"}));
    EXPECT_FALSE(recordingEngine::hooks().output);
    EXPECT_FALSE(recordingEngine::hooks().capture);
    ofSoundStreamStart();
    EXPECT_EQ(recordingEngine::takeCalls(), (Calls{"DuetAudio_OpenOutput(system1, 2, 256, 48000, 1024)",
                                                   "DuetAudio_OpenCapture(\"\", 48000, 1, 256)"}));
    // Unlike a stop, a close forgets the set-up, so the start that follows has nothing to open and
    // prints an error.
    ofSoundStreamClose();
    recordingEngine::takeCalls();
    testing::internal::CaptureStderr();
    ofSoundStreamStart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ error ] ofSoundStream: start(): the stream is not set up\n");
}

// The shutdown stops every stream, the kit's own and one of the
// application's, before it closes the system they play on.
TEST_F(SoundStreamOnRecordingEngine, TheShutdownStopsEveryStreamBeforeTheSystemCloses) {
    ofSoundStream own;
    ofSoundStreamSettings settings;
    settings.numInputChannels = 1;
    settings.setInListener(&listener);
    own.setup(settings);
    ofSoundStreamSetup(2, 0, &listener);
    recordingEngine::takeCalls();
    ofSoundShutdown();
    const Calls calls = recordingEngine::takeCalls();
    // The kit's stream was set up second and is closed first. The system's close has to come last,
    // because the output plays on it.
    EXPECT_EQ(calls, (Calls{"DuetAudio_CloseOutput(output1)", "DuetAudio_CloseCapture(capture1)",
                            "DuetAudio_System_Close(system1)"}));
}

TEST_F(SoundStreamOnRecordingEngine, TheDeviceListNumbersPlaybackThenCaptureDevices) {
    auto info = [](const char* name, int capture, int channels, int rate, int isDefault) {
        DUET_DEVICE_INFO d{};
        // d starts zeroed and at most size - 1 characters are copied, so the name ends in a null
        // even when it is too long.
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.iscapture = capture;
        d.channels = channels;
        d.rate = rate;
        d.isdefault = isDefault;
        return d;
    };
    // The numbers in brackets are places in this list, 0 to 2. The microphone's rate is 0, which
    // has to come out as an empty list of sample rates, not as a rate of 0.
    recordingEngine::script().devices = {info("Speakers", 0, 2, 48000, 1), info("Headphones", 0, 2, 44100, 0),
                                         info("Microphone", 1, 1, 0, 1)};
    testing::internal::CaptureStderr();
    const std::vector<ofSoundDevice> devices = ofSoundStreamListDevices();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ notice] ofSoundStream: [0] Speakers [in:0 out:2] (default out)\n"
              "[ notice] ofSoundStream: [1] Headphones [in:0 out:2]\n"
              "[ notice] ofSoundStream: [2] Microphone [in:1 out:0] (default in)\n");
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].sampleRates, (std::vector<unsigned>{44100}));
    EXPECT_TRUE(devices[2].sampleRates.empty());
    // One isdefault flag serves both directions; iscapture decides which of the two defaults it
    // sets.
    EXPECT_TRUE(devices[2].isDefaultInput);
    EXPECT_FALSE(devices[2].isDefaultOutput);
}

// Each call may ask the sound server afresh: one call, unless the devices
// are more than it made room for.
TEST_F(SoundStreamOnRecordingEngine, ADeviceListAsksTheEngineOnceUnlessThereAreMoreDevicesThanRoom) {
    // One number fits the first room of 64 and one does not: told of 70, the list asks again with
    // 78, which is 70 and 8 to spare.
    for (std::size_t many : {std::size_t(3), std::size_t(70)}) {
        recordingEngine::script().devices.assign(many, DUET_DEVICE_INFO{});
        recordingEngine::takeCalls();
        EXPECT_EQ(ofSoundStreamGet().getDeviceList().size(), many);
        const Calls expected = many <= 64 ? Calls{"DuetAudio_GetDevices(64)"}
                                          : Calls{"DuetAudio_GetDevices(64)", "DuetAudio_GetDevices(78)"};
        EXPECT_EQ(recordingEngine::takeCalls(), expected) << many << " devices";
    }
}

TEST_F(SoundStreamOnRecordingEngine, ADeviceListTheServerDoesNotAnswerIsEmptyWithOneErrorLine) {
    // With a failing result the recording engine reports a count of 0 as well; the error line is
    // what sets this apart from a machine without devices.
    recordingEngine::script().devicesResult = DUET_ERR_OUTPUT;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ofSoundStreamGet().getDeviceList().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ error ] ofSoundStream: getDeviceList(): the sound server did not answer\n");
}

} // namespace
