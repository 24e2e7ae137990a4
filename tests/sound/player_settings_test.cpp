// Setters and queries: what reaches the newest voice while it plays, and
// what the player keeps whether or not anything plays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "player_fixture.h"

namespace {

// A setter asks the engine whether the newest voice is playing and passes its value on only if so;
// the tests script that answer to see both paths. Volume, pan and speed are also kept in the
// player, unlimited, while a position, or a pause asked for in silence, is lost. Position queries
// ask the same question first and answer 0 when nothing plays. Scripted values that are read
// during a load must be set before startVoice, the others after it.
struct SetterCase {
    const char* name;
    std::function<void(ofFmodSoundPlayer&)> apply;
    // The one call expected after the IsPlaying question. Positions are the fraction times 200,
    // cut to a whole number: 0.999 gives 199.8 and so 199. A negative one wraps as an unsigned
    // 32-bit number: -0.5 gives -100, which is sent as 4294967196.
    const char* callWhilePlaying;
    friend void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.name; }
};

class Setter : public PlayerOnRecordingEngine, public testing::WithParamInterface<SetterCase> {};

TEST_P(Setter, ReachesThePlayingVoice) {
    startVoice();
    GetParam().apply(player);
    // Exactly two calls, in this order: the question must come before the change.
    Calls expected = {"DuetAudio_Channel_IsPlaying(channel1)", GetParam().callWhilePlaying};
    EXPECT_EQ(recordingEngine::calls(), expected);
}

TEST_P(Setter, OnlyAsksWhileNothingPlays) {
    startVoice();
    // The same table runs again with the voice silent, so each row also proves that its setter
    // sends nothing then.
    recordingEngine::script().voicePlaying = 0;
    GetParam().apply(player);
    EXPECT_EQ(recordingEngine::calls(), Calls{"DuetAudio_Channel_IsPlaying(channel1)"});
}

// The voice started at 22050 Hz; the sample is 200 PCM samples long.
INSTANTIATE_TEST_SUITE_P(
    Table, Setter,
    testing::Values(
        SetterCase{"Volume", [](ofFmodSoundPlayer& p) { p.setVolume(3); }, "DuetAudio_Channel_SetVolume(channel1, 3)"},
        SetterCase{"PanInRange", [](ofFmodSoundPlayer& p) { p.setPan(-0.5f); },
                   "DuetAudio_Channel_SetPan(channel1, -0.5)"},
        SetterCase{"PanAboveRange", [](ofFmodSoundPlayer& p) { p.setPan(2); }, "DuetAudio_Channel_SetPan(channel1, 1)"},
        SetterCase{"PanBelowRange", [](ofFmodSoundPlayer& p) { p.setPan(-3); },
                   "DuetAudio_Channel_SetPan(channel1, -1)"},
        SetterCase{"Speed", [](ofFmodSoundPlayer& p) { p.setSpeed(2); },
                   "DuetAudio_Channel_SetFrequency(channel1, 44100)"},
        SetterCase{"Pause", [](ofFmodSoundPlayer& p) { p.setPaused(true); },
                   "DuetAudio_Channel_SetPaused(channel1, 1)"},
        SetterCase{"LoopOn", [](ofFmodSoundPlayer& p) { p.setLoop(true); },
                   "DuetAudio_Channel_SetMode(channel1, LOOP_NORMAL)"},
        SetterCase{"LoopOff", [](ofFmodSoundPlayer& p) { p.setLoop(false); },
                   "DuetAudio_Channel_SetMode(channel1, LOOP_OFF)"},
        SetterCase{"PositionHalf", [](ofFmodSoundPlayer& p) { p.setPosition(0.5f); },
                   "DuetAudio_Channel_SetPosition(channel1, 100, PCM)"},
        SetterCase{"PositionOfAFraction", [](ofFmodSoundPlayer& p) { p.setPosition(0.3f); },
                   "DuetAudio_Channel_SetPosition(channel1, 60, PCM)"},
        SetterCase{"PositionTruncatesTowardZero", [](ofFmodSoundPlayer& p) { p.setPosition(0.999f); },
                   "DuetAudio_Channel_SetPosition(channel1, 199, PCM)"},
        SetterCase{"PositionBeforeStartWrapsAsTheEngineTakesIt", [](ofFmodSoundPlayer& p) { p.setPosition(-0.5f); },
                   "DuetAudio_Channel_SetPosition(channel1, 4294967196, PCM)"},
        SetterCase{"PositionMS", [](ofFmodSoundPlayer& p) { p.setPositionMS(250); },
                   "DuetAudio_Channel_SetPosition(channel1, 250, MS)"}),
    [](const testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

// ---- What is kept -----------------------------------------------------------

class StoredSettings : public PlayerOnRecordingEngine, public testing::WithParamInterface<bool> {};

TEST_P(StoredSettings, VolumePanAndSpeedAreKeptUnlimited) {
    startVoice();
    // True becomes 1 and false 0, so the same expectations hold with the voice sounding and with
    // it silent.
    recordingEngine::script().voicePlaying = GetParam();

    player.setVolume(4);
    player.setPan(-7);
    player.setSpeed(-2);

    EXPECT_EQ(player.getVolume(), 4);
    // A playing voice is sent a pan limited to -1, yet the getter must return the -7 that was
    // given.
    EXPECT_EQ(player.getPan(), -7);
    EXPECT_EQ(player.getSpeed(), -2);
}

INSTANTIATE_TEST_SUITE_P(VoicePlayingOrNot, StoredSettings, testing::Bool());

TEST_F(PlayerOnRecordingEngine, MultiPlayIsStoredWithoutAskingTheEngine) {
    startVoice();
    player.setMultiPlay(true);
    // Multi-play matters only at the next play, so this setter does not even ask whether the voice
    // is playing.
    EXPECT_TRUE(recordingEngine::calls().empty());
}

TEST_F(PlayerOnRecordingEngine, PauseWhileNothingPlaysIsForgotten) {
    startVoice();
    recordingEngine::script().voicePlaying = 0;
    player.setPaused(true);
    // Playing is reported again before the play, so the only thing under test is whether the
    // earlier request was remembered.
    recordingEngine::script().voicePlaying = 1;
    recordingEngine::takeCalls();

    player.play();

    // Call 0 is the Stop of channel1, call 1 the start; its last argument is the paused flag, and
    // 0 means the voice starts sounding.
    EXPECT_EQ(recordingEngine::calls().at(1), "DuetAudio_System_PlaySound(system1, -1, sound1, 0)");
}

TEST_F(PlayerOnRecordingEngine, PauseWhilePlayingCarriesToEveryLaterVoiceUntilUnpaused) {
    startVoice();
    player.setPaused(true);
    player.play();
    // The index counts the setter's calls too: IsPlaying, SetPaused, Stop, then PlaySound at 3.
    // The next play has no setter before it, so its start is at 1.
    EXPECT_EQ(recordingEngine::takeCalls().at(3), "DuetAudio_System_PlaySound(system1, -1, sound1, 1)");

    player.play();
    EXPECT_EQ(recordingEngine::takeCalls().at(1), "DuetAudio_System_PlaySound(system1, -1, sound1, 1)");

    // Changing the flag back works like setting it: the voice still reports playing while paused,
    // so the request is taken and the next start gets 0.
    player.setPaused(false);
    player.play();
    EXPECT_EQ(recordingEngine::takeCalls().at(3), "DuetAudio_System_PlaySound(system1, -1, sound1, 0)");
}

TEST_F(PlayerOnRecordingEngine, PositionAskedWhileNothingPlaysIsNotRemembered) {
    startVoice();
    recordingEngine::script().voicePlaying = 0;
    player.setPosition(0.5f);
    player.setPositionMS(100);
    recordingEngine::script().voicePlaying = 1;
    recordingEngine::takeCalls();

    player.play();

    // The shorter prefix covers positions in samples and in milliseconds alike.
    for (const std::string& call : recordingEngine::calls())
        EXPECT_FALSE(call.starts_with("DuetAudio_Channel_SetPosition"));
}

// A fraction whose sample count no 32-bit position can hold names no place
// in the sample; the request is dropped rather than converted.
TEST_F(PlayerOnRecordingEngine, PositionBeyondAnyPlaceInTheSampleIsDropped) {
    // With 200 samples, 1e10 would mean sample 2e12, far beyond the 4294967295 that 32 bits can
    // hold. In C++, converting such a float, an infinity or a NaN to an integer is undefined, so
    // the check has to come before the conversion.
    startVoice();
    for (float fraction :
         {std::numeric_limits<float>::quiet_NaN(), 1e10f, -1e10f, std::numeric_limits<float>::infinity()}) {
        player.setPosition(fraction);
        // The question is still asked, but no SetPosition follows. The fraction is printed to show
        // which value failed.
        EXPECT_EQ(recordingEngine::takeCalls(), Calls{"DuetAudio_Channel_IsPlaying(channel1)"}) << fraction;
    }
}

// ---- Queries ----------------------------------------------------------------

TEST_F(PlayerOnRecordingEngine, PositionIsTheVoicesPlaceOverTheSampleLength) {
    startVoice();
    recordingEngine::script().voicePosition = 50;

    // 50 of 200 samples is 0.25. The recorder gives the same scripted 50 for either unit, so the
    // 50 milliseconds below shows that the engine's answer is returned without conversion.
    EXPECT_FLOAT_EQ(player.getPosition(), 0.25f);
    EXPECT_EQ(player.getPositionMS(), 50);
    Calls expected = {
        "DuetAudio_Channel_IsPlaying(channel1)",
        "DuetAudio_Channel_GetPosition(channel1, PCM)",
        "DuetAudio_Channel_IsPlaying(channel1)",
        "DuetAudio_Channel_GetPosition(channel1, MS)",
    };
    EXPECT_EQ(recordingEngine::calls(), expected);
}

TEST_F(PlayerOnRecordingEngine, PositionOfAnEmptySampleIsZero) {
    // The length is read once, during the load, so it must be scripted before startVoice. With a
    // length of 0 the division has no meaning, and the player answers 0 instead.
    recordingEngine::script().soundLength = 0;
    startVoice();
    recordingEngine::script().voicePosition = 50;

    EXPECT_EQ(player.getPosition(), 0);
}

TEST_F(PlayerOnRecordingEngine, PositionWhileNothingPlaysIsZeroWithoutAsking) {
    startVoice();
    recordingEngine::script().voicePlaying = 0;
    // A position other than zero is scripted on purpose: a player that asked for it anyway would
    // not return 0.
    recordingEngine::script().voicePosition = 50;

    EXPECT_EQ(player.getPosition(), 0);
    EXPECT_EQ(player.getPositionMS(), 0);
    Calls expected = {"DuetAudio_Channel_IsPlaying(channel1)", "DuetAudio_Channel_IsPlaying(channel1)"};
    EXPECT_EQ(recordingEngine::calls(), expected);
}

TEST_F(PlayerOnRecordingEngine, IsPlayingFollowsTheEngineOnlyWhileASampleIsLoaded) {
    EXPECT_FALSE(player.isPlaying());
    // Without a sample the answer is false at once, with no call to the engine.
    EXPECT_TRUE(recordingEngine::calls().empty());

    startVoice();
    EXPECT_TRUE(player.isPlaying());
    recordingEngine::script().voicePlaying = 0;
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
