// Loading, unloading and the shared system's life, seen from the engine.
#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ofSoundPlayer.h"

namespace {

// These tests drive a real player and read back the exact order of engine calls behind loading,
// unloading, destruction and shutdown. All players share one system, which the first load starts
// and a shutdown closes; a later load then starts another. Each player owns its sample, and gives
// it up by stopping its voice first and releasing the sound second. The fixture closes the shared
// system before each test, so handle numbers in the expected text count from 1.
TEST_F(PlayerOnRecordingEngine, FirstLoadStartsTheSystemThenCreatesTheResolvedSample) {
    EXPECT_TRUE(player.load(sampleName));

    // The list is compared in order because order matters: the buffer size has to be set before
    // Init, and the length can be asked only once the sound exists.
    Calls expected = {
        "DuetAudio_System_Create(system1)",
        "DuetAudio_System_GetDSPBufferSize(system1)",
        "DuetAudio_System_SetDSPBufferSize(system1, 1024, 3)",
        "DuetAudio_System_Init(system1, 32, 0, null)",
        createCall(ofToDataPath(sampleName)),
        "DuetAudio_Sound_GetLength(sound1, PCM)",
    };
    EXPECT_EQ(recordingEngine::calls(), expected);
    EXPECT_TRUE(player.isLoaded());
}

TEST_F(PlayerOnRecordingEngine, ReloadStopsTheVoiceAndReleasesTheEarlierSampleBeforeCreating) {
    startVoice();

    EXPECT_TRUE(player.load("other.mp3", true));

    // The voice must stop before the sound it plays is released. No system call appears, since the
    // system is already running, and the second argument of load turns the mode from 0x40 into
    // 0xc0.
    Calls expected = {
        "DuetAudio_Channel_Stop(channel1)",
        "DuetAudio_Sound_Release(sound1)",
        createCall(ofToDataPath("other.mp3"), "0xc0"),
        "DuetAudio_Sound_GetLength(sound2, PCM)",
    };
    EXPECT_EQ(recordingEngine::calls(), expected);
}

TEST_F(PlayerOnRecordingEngine, LoadSwitchesMultiPlayOff) {
    player.setMultiPlay(true);
    loadSample();
    player.play();
    recordingEngine::takeCalls();

    player.play();

    // Had multi-play survived the load, the second play would have left channel1 sounding and its
    // first call would be PlaySound.
    EXPECT_EQ(recordingEngine::calls().front(), "DuetAudio_Channel_Stop(channel1)");
}

TEST_F(PlayerOnRecordingEngine, FailedLoadLogsOneLineAndLeavesNoSample) {
    loadSample();
    recordingEngine::script().createSoundResult = DUET_ERR_FILE_NOTFOUND;
    std::string resolved = ofToDataPath("missing.wav");

    testing::internal::CaptureStderr();
    bool loaded = player.load("missing.wav");
    std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(loaded);
    EXPECT_FALSE(player.isLoaded());
    // The whole captured text is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(printed, "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + resolved + "\"\n");
    // The earlier sample is gone before the new one is tried, so a failed load does not fall back
    // to it. Stop gets null because this player never played, and no length is asked of a sound
    // that was not created.
    Calls expected = {"DuetAudio_Channel_Stop(null)", "DuetAudio_Sound_Release(sound1)", createCall(resolved)};
    EXPECT_EQ(recordingEngine::calls(), expected);
}

// A load cut short by the program's own end (a termination signal) is no
// fault of the file: it fails without a line.
TEST_F(PlayerOnRecordingEngine, CancelledLoadFailsQuietly) {
    recordingEngine::script().createSoundResult = DUET_ERR_CANCELLED;
    testing::internal::CaptureStderr();
    bool loaded = player.load(sampleName);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(player.isLoaded());
}

TEST_F(PlayerOnRecordingEngine, SuccessfulLoadPrintsNothing) {
    testing::internal::CaptureStderr();
    player.load(sampleName);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PlayerOnRecordingEngine, UnloadWithoutSampleDoesNothing) {
    // With no sample held, even the Stop(null) that a loaded but silent player sends is left out.
    player.unload();
    EXPECT_TRUE(recordingEngine::calls().empty());
}

TEST_F(PlayerOnRecordingEngine, DestructionStopsTheNewestVoiceAndReleasesTheSample) {
    Calls expected = {"DuetAudio_Channel_Stop(channel1)", "DuetAudio_Sound_Release(sound1)"};
    EXPECT_EQ(callsOfDestroyingAPlayingPlayer<ofFmodSoundPlayer>(), expected);
}

// ---- The shared system ----------------------------------------------------

int countOf(const Calls& calls, const std::string& prefix) {
    // End the prefix with the opening bracket to count one call exactly: "DuetAudio_System_Create"
    // alone would also match every CreateSound.
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

TEST_F(PlayerOnRecordingEngine, SystemStartsOnceForAllPlayers) {
    ofFmodSoundPlayer second;
    player.load(sampleName);
    second.load("other.wav");
    player.load("third.wav");

    EXPECT_EQ(countOf(recordingEngine::calls(), "DuetAudio_System_Create("), 1);
    EXPECT_EQ(countOf(recordingEngine::calls(), "DuetAudio_System_Init("), 1);
}

TEST_F(PlayerOnRecordingEngine, ShutdownClosesOnceAndTheNextLoadStartsANewSystem) {
    player.load(sampleName);
    recordingEngine::takeCalls();

    ofSoundShutdown();
    ofSoundShutdown();
    // Two shutdowns, one Close: the second finds no system left to close.
    EXPECT_EQ(recordingEngine::takeCalls(), Calls{"DuetAudio_System_Close(system1)"});

    player.load(sampleName);
    Calls calls = recordingEngine::calls();
    // The prefix names system2, so this proves a new system was made rather than the closed one
    // used again.
    EXPECT_EQ(countOf(calls, "DuetAudio_System_Create(system2)"), 1);
    EXPECT_EQ(countOf(calls, "DuetAudio_System_Init(system2, 32, 0, null)"), 1);
}

TEST_F(PlayerOnRecordingEngine, ShutdownBeforeAnyLoadDoesNothing) {
    ofSoundShutdown();
    EXPECT_TRUE(recordingEngine::calls().empty());
}

} // namespace
