// The facade: it owns its own player, holds pan to [-1, 1] and otherwise
// passes everything through; without a player it answers the defaults.
#include <gtest/gtest.h>

#include <cmath>

#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "player_fixture.h"

namespace {

// Adds nothing to the player's fixture; it gives the facade's tests a suite name of their own.
class FacadeOnRecordingEngine : public PlayerOnRecordingEngine {};

struct PanCase {
    float given;
    float passedOn;
    friend void PrintTo(const PanCase& c, std::ostream* out) { *out << c.given << " -> " << c.passedOn; }
};

// WithParamInterface rather than TestWithParam, since the fixture already brings testing::Test and
// a second copy would make that base ambiguous.
class FacadePan : public FacadeOnRecordingEngine, public testing::WithParamInterface<PanCase> {};

// The player itself keeps pan unclamped, so getPan shows what the facade passed.
TEST_P(FacadePan, IsClampedBeforeItReachesThePlayer) {
    ofSoundPlayer sound;
    sound.load(sampleName);
    // Played first so that there is a voice to pan; the calls so far are then forgotten, so the
    // last line is the pan's.
    sound.play();
    recordingEngine::takeCalls();

    sound.setPan(GetParam().given);

    EXPECT_EQ(sound.getPan(), GetParam().passedOn);
    EXPECT_EQ(recordingEngine::calls().back(),
              "DuetAudio_Channel_SetPan(channel1, " + ofToString(GetParam().passedOn) + ")");
}

// One value below the range, one above it and one inside, which has to pass unchanged.
INSTANTIATE_TEST_SUITE_P(Table, FacadePan, testing::Values(PanCase{-3, -1}, PanCase{1.5f, 1}, PanCase{0.25f, 0.25f}));

TEST_F(FacadeOnRecordingEngine, NaNPanPassesThroughTheClamp) {
    ofSoundPlayer sound;
    // NaN compares false with both limits, so neither replaces it. It equals nothing, itself
    // included, so the test asks isnan.
    sound.setPan(std::nanf(""));
    EXPECT_TRUE(std::isnan(sound.getPan()));
}

TEST_F(FacadeOnRecordingEngine, LoadLeavesTheCallersNameAsItWas) {
    ofSoundPlayer sound;
    std::string name = sampleName;

    EXPECT_TRUE(sound.load(name));

    EXPECT_EQ(name, sampleName);
    EXPECT_NE(ofToDataPath(name), name);
    // The first four calls open the system (create, read the buffer size, set it, init), so the
    // load's own call is the fifth, at index 4.
    EXPECT_EQ(recordingEngine::calls().at(4), createCall(ofToDataPath(name)));
}

TEST_F(FacadeOnRecordingEngine, TwoFacadesOwnTwoPlayers) {
    ofSoundPlayer first;
    ofSoundPlayer second;
    first.load(sampleName);
    second.load(sampleName);

    first.setLoop(true);
    first.play();
    second.play();

    // Channels are numbered by play, so channel1 is the first facade's and channel2 the second's.
    // Looping one and not the other shows that they do not share the setting.
    Calls calls = recordingEngine::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DuetAudio_Channel_SetMode(channel1, LOOP_NORMAL)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DuetAudio_Channel_SetMode(channel2, LOOP_OFF)"), calls.end());
}

TEST_F(FacadeOnRecordingEngine, DestroyingAPlayingFacadeStopsItsVoiceAndReleasesItsSample) {
    // The voice has to go before the sample it plays.
    Calls expected = {"DuetAudio_Channel_Stop(channel1)", "DuetAudio_Sound_Release(sound1)"};
    EXPECT_EQ(callsOfDestroyingAPlayingPlayer<ofSoundPlayer>(), expected);
}

TEST_F(FacadeOnRecordingEngine, EveryOperationReachesThePlayer) {
    ofSoundPlayer sound;
    EXPECT_TRUE(sound.load(sampleName));
    sound.play();
    // The engine's answer comes from the script, not from setPosition below: 100 of the default
    // 200 samples is the fraction 0.5, and the milliseconds read 100 as given.
    recordingEngine::script().voicePosition = 100;
    sound.setVolume(0.5f);
    sound.setSpeed(2);
    sound.setPaused(true);
    sound.setPosition(0.5f);
    sound.setPositionMS(10);
    sound.setMultiPlay(true);

    EXPECT_TRUE(sound.isLoaded());
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_FLOAT_EQ(sound.getPosition(), 0.5f);
    EXPECT_EQ(sound.getPositionMS(), 100);
    EXPECT_EQ(sound.getVolume(), 0.5f);
    EXPECT_EQ(sound.getSpeed(), 2);
    recordingEngine::takeCalls();

    sound.play(); // multi-play on: nothing stopped; paused carried over
    sound.stop();
    sound.unload();
    Calls calls = recordingEngine::calls();
    EXPECT_EQ(calls.front(), "DuetAudio_System_PlaySound(system1, -1, sound1, 1)");
    // channel2 is stopped twice, by stop() and again by unload(), and its sample is released after
    // that.
    Calls ending = {"DuetAudio_Channel_Stop(channel2)", "DuetAudio_Channel_Stop(channel2)",
                    "DuetAudio_Sound_Release(sound1)"};
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()), ending);
    EXPECT_FALSE(sound.isLoaded());
}

// ---- Without a player ----------------------------------------------------

class EmptyFacade : public ofSoundPlayer {
public:
    // The base constructor has already run by now; dropping the player here leaves the facade
    // holding none.
    EmptyFacade() { backend.reset(); }
};

TEST_F(FacadeOnRecordingEngine, WithoutAPlayerCommandsDoNothingAndQueriesAnswerDefaults) {
    EmptyFacade sound;
    recordingEngine::takeCalls();

    EXPECT_FALSE(sound.load(sampleName));
    sound.setVolume(0.5f);
    sound.setPan(0.5f);
    sound.setSpeed(2);
    sound.setPaused(true);
    sound.setLoop(true);
    sound.setMultiPlay(true);
    sound.setPosition(0.5f);
    sound.setPositionMS(10);
    sound.play();
    sound.stop();
    sound.unload();

    EXPECT_TRUE(recordingEngine::calls().empty());
    EXPECT_FALSE(sound.isLoaded());
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.getPosition(), 0);
    EXPECT_EQ(sound.getPositionMS(), 0);
    // Volume and speed answer 0 here, not 1, and the values given above were not kept.
    EXPECT_EQ(sound.getVolume(), 0);
    EXPECT_EQ(sound.getSpeed(), 0);
    EXPECT_EQ(sound.getPan(), 0);
}

} // namespace
