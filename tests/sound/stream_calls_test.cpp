// Sound streams on the real engine, SDL's dummy driver standing in for the
// device (it pulls audio at real-time pace), as a program uses them: a
// listener held inside audioOut never holds the players; every stream call
// made inside audioOut returns and does what it says; two output streams
// play at once, and stopping one leaves the other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ofSoundPlayer.h"
#include "ofSoundStream.h"
#include "scratch_folder.h"
#include "sound_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls for what the engine does on its own threads. The limit only keeps a
// broken engine from hanging the run; nothing is asserted about time.
template <class Condition>
bool eventually(Condition condition) {
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Counts its calls; may be held inside one (until let go, 5 s at most), or
// make a stream call inside its tenth.
class Listener : public ofBaseSoundOutput {
public:
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false}, held{false};
    std::string callInside;
    std::atomic<bool> returned{false};
    std::atomic<int> callsWhenReturned{0};

    void audioOut(ofSoundBuffer& buffer) override {
        const int call = ++calls;
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0.1f;
        if (call == 10 && !callInside.empty()) {
            makeCall();
            callsWhenReturned = calls.load();
            returned = true;
        }
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (hold && Clock::now() < limit) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    void makeCall() {
        if (callInside == "stop") ofSoundStreamStop();
        if (callInside == "close") ofSoundStreamClose();
        if (callInside == "start") ofSoundStreamStart();
        if (callInside == "setup") ofSoundStreamSetup(2, 0, this, 48000, 256, 4);
        if (callInside == "list") ofSoundStreamListDevices();
    }
};

// Closes the kit's stream as a test's body ends, before the listeners it
// was made after go.
struct ClosedAtTheEnd {
    ~ClosedAtTheEnd() { ofSoundStreamClose(); }
};

class StreamCalls : public testing::Test {
protected:
    void TearDown() override { ofSoundShutdown(); }
};

// The callback held for half a second: a player's place goes on all the
// while (the mix renders without the stream's blocks).
TEST_F(StreamCalls, AListenerHeldInsideAudioOutNeverHoldsThePlayers) {
    duet::test_support::ScratchFolder folder;
    const std::string file = duet::test_support::writeTone(
        folder.path("tone.wav"), duet::test_support::Tone{.hz = 440, .amplitude = 0.5, .frames = 48000 * 4});
    Listener listener;
    ClosedAtTheEnd closed;
    ofSoundStreamSetup(2, 0, &listener, 48000, 256, 4);
    ASSERT_TRUE(eventually([&] { return listener.calls > 8; }));
    ofSoundPlayer player;
    ASSERT_TRUE(player.load(file));
    player.play();
    ASSERT_TRUE(eventually([&] { return player.getPositionMS() > 0; }));
    listener.hold = true;
    ASSERT_TRUE(eventually([&] { return listener.held.load(); }));
    const unsigned before = player.getPositionMS();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const unsigned after = player.getPositionMS();
    EXPECT_TRUE(listener.held);
    EXPECT_GT(after, before + 250) << "the player stood still while audioOut was held";
    listener.hold = false;
}

class StreamCallInsideAudioOut : public StreamCalls, public testing::WithParamInterface<const char*> {};

// A stop or close: no call after the one that made it; the others: the
// calls go on. Each returns at once.
TEST_P(StreamCallInsideAudioOut, ReturnsAndDoesWhatItSays) {
    const std::string call = GetParam();
    Listener listener;
    ClosedAtTheEnd closed;
    listener.callInside = call;
    ofSoundStreamSetup(2, 0, &listener, 48000, 256, 4);
    ASSERT_TRUE(eventually([&] { return listener.returned.load(); })) << call << " inside audioOut did not return";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (call == "stop" || call == "close")
        EXPECT_EQ(listener.calls, listener.callsWhenReturned) << "called after " << call;
    else EXPECT_GT(listener.calls, listener.callsWhenReturned + 5) << "not called after " << call;
    if (call == "stop") {
        ofSoundStreamStart(); // and it starts again from the main thread
        const int stopped = listener.calls;
        EXPECT_TRUE(eventually([&] { return listener.calls > stopped + 5; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, StreamCallInsideAudioOut, testing::Values("stop", "close", "start", "setup", "list"));

TEST_F(StreamCalls, TwoOutputStreamsPlayAtOnceAndStoppingOneLeavesTheOther) {
    Listener first, second;
    ClosedAtTheEnd closed;
    ofSoundStreamSetup(2, 0, &first, 48000, 256, 4);
    ofSoundStream own;
    ofSoundStreamSettings settings;
    settings.numOutputChannels = 2;
    settings.setOutListener(&second);
    ASSERT_TRUE(own.setup(settings));
    const int firstAtStart = first.calls, secondAtStart = second.calls;
    EXPECT_TRUE(eventually([&] { return first.calls > firstAtStart + 20 && second.calls > secondAtStart + 20; }));
    ofSoundStreamStop();
    const int firstStopped = first.calls, secondNow = second.calls;
    EXPECT_TRUE(eventually([&] { return second.calls > secondNow + 20; }));
    EXPECT_EQ(first.calls, firstStopped);
    own.close();
}

} // namespace
