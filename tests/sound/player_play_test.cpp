// What one play hands the engine, in order, under each loop and multi-play
// setting; and that play without a sample reaches no engine at all.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace {

// Each test clears the recorder just before the play or setter it examines, then compares what the
// engine was asked. A play first stops the earlier voice as the settings demand, then starts a new
// one and gives it volume, pan, frequency and loop mode before a single system update. The player
// keeps only its newest channel handle, so a voice left sounding under multi-play can no longer be
// reached through it. Without a sample, play ends before any of this.
struct PlayCase {
    const char* name;
    bool loop;
    bool multiPlay;
    // Looping asks for one stop and multi-play being off asks for another, independently of each
    // other. Loop on with multi-play off therefore gives 2, loop on with multi-play on gives 1,
    // and multi-play alone gives 0. The same handle is stopped each time.
    int stopsOfPreviousVoice;
    friend void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }
};

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class OnePlay : public PlayerOnRecordingEngine, public testing::WithParamInterface<PlayCase> {};

// The second play is the one checked, so there is a previous voice to stop.
TEST_P(OnePlay, StopsWhatTheSettingsSayThenStartsAndSetsUpTheNewVoice) {
    const PlayCase& c = GetParam();
    loadSample();
    player.setLoop(c.loop);
    player.setMultiPlay(c.multiPlay);
    player.play();
    // Drops the first play and whatever the setters asked, leaving channel1 as the previous voice.
    recordingEngine::takeCalls();

    player.play();

    // The parentheses matter: this constructor makes that many copies of the line, and none at all
    // for a count of 0.
    Calls expected(c.stopsOfPreviousVoice, "DuetAudio_Channel_Stop(channel1)");
    // The frequency is read first because speed multiplies it: 22050 times the default speed 1 is
    // 22050. IsPlaying is asked just before the pan, which is sent only if the voice reports
    // playing; volume is set without asking.
    Calls started = {
        "DuetAudio_System_PlaySound(system1, -1, sound1, 0)",
        "DuetAudio_Channel_GetFrequency(channel2)",
        "DuetAudio_Channel_SetVolume(channel2, 1)",
        "DuetAudio_Channel_IsPlaying(channel2)",
        "DuetAudio_Channel_SetPan(channel2, 0)",
        "DuetAudio_Channel_SetFrequency(channel2, 22050)",
        std::string("DuetAudio_Channel_SetMode(channel2, ") + (c.loop ? "LOOP_NORMAL" : "LOOP_OFF") + ")",
        "DuetAudio_System_Update(system1)",
    };
    expected.insert(expected.end(), started.begin(), started.end());
    EXPECT_EQ(recordingEngine::calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(LoopAndMultiPlay, OnePlay,
                         testing::Values(PlayCase{"LoopOn", true, false, 2},
                                         PlayCase{"LoopWinsOverMultiPlay", true, true, 1},
                                         PlayCase{"MultiPlayOn", false, true, 0}, PlayCase{"BothOff", false, false, 1}),
                         [](const testing::TestParamInfo<PlayCase>& info) { return info.param.name; });

TEST_F(PlayerOnRecordingEngine, SettingsGivenBeforeTheFirstPlayShapeItsVoice) {
    loadSample();
    player.setVolume(0.5f);
    player.setPan(2);
    player.setSpeed(1.5f);
    player.setLoop(true);
    // No voice exists yet, so the player itself must carry these settings to the play below.
    recordingEngine::takeCalls();

    player.play();

    // Looping with multi-play off stops twice, here on a null channel. Pan 2 is cut to 1 on its
    // way to the engine, and speed 1.5 makes 22050 into 33075.
    Calls expected = {
        "DuetAudio_Channel_Stop(null)",
        "DuetAudio_Channel_Stop(null)",
        "DuetAudio_System_PlaySound(system1, -1, sound1, 0)",
        "DuetAudio_Channel_GetFrequency(channel1)",
        "DuetAudio_Channel_SetVolume(channel1, 0.5)",
        "DuetAudio_Channel_IsPlaying(channel1)",
        "DuetAudio_Channel_SetPan(channel1, 1)",
        "DuetAudio_Channel_SetFrequency(channel1, 33075)",
        "DuetAudio_Channel_SetMode(channel1, LOOP_NORMAL)",
        "DuetAudio_System_Update(system1)",
    };
    EXPECT_EQ(recordingEngine::calls(), expected);
    // The limit applies only to what is sent; the caller reads back the value it gave.
    EXPECT_EQ(player.getPan(), 2);
}

TEST_F(PlayerOnRecordingEngine, PanWaitsUntilTheEngineReportsTheNewVoicePlaying) {
    loadSample();
    recordingEngine::script().voicePlaying = 0;

    player.play();

    Calls calls = recordingEngine::calls();
    // The question is put exactly once: play does not wait in a loop for the voice to report
    // playing, it goes on without sending a pan.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DuetAudio_Channel_IsPlaying(channel1)"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("DuetAudio_Channel_SetPan"); }),
              0);
}

// ---- No sample: nothing reaches the engine, least of all a released one ---

struct NoSampleCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing and work on the
    // fixture's player passed to them.
    void (*leaveWithoutSample)(ofFmodSoundPlayer&);
    friend void PrintTo(const NoSampleCase& c, std::ostream* out) { *out << c.name; }
};

class PlayWithoutSample : public PlayerOnRecordingEngine, public testing::WithParamInterface<NoSampleCase> {};

TEST_P(PlayWithoutSample, ReachesNoEngine) {
    GetParam().leaveWithoutSample(player);
    // Loading and releasing leave calls of their own, which must not be mistaken for calls made by
    // play.
    recordingEngine::takeCalls();

    player.play();

    EXPECT_TRUE(recordingEngine::calls().empty());
    EXPECT_FALSE(player.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayWithoutSample,
                         testing::Values(NoSampleCase{"NeverLoaded", [](ofFmodSoundPlayer&) {}},
                                         NoSampleCase{"Unloaded",
                                                      [](ofFmodSoundPlayer& p) {
                                                          // The file name is spelled out because the fixture's
                                                          // sampleName is protected and these lambdas are not
                                                          // members of it.
                                                          p.load("sample.wav");
                                                          p.unload();
                                                      }},
                                         NoSampleCase{"AfterFailedLoad",
                                                      [](ofFmodSoundPlayer& p) {
                                                          p.load("sample.wav");
                                                          // The refusal is scripted only after a good load, so
                                                          // the player has had a sample and lost it to the
                                                          // failed one.
                                                          recordingEngine::script().createSoundResult =
                                                              DUET_ERR_FILE_NOTFOUND;
                                                          // Keeps the expected error line out of the test's
                                                          // output. The capture must be ended below, since
                                                          // GoogleTest allows only one at a time.
                                                          testing::internal::CaptureStderr();
                                                          p.load("missing.wav");
                                                          testing::internal::GetCapturedStderr();
                                                      }}),
                         [](const testing::TestParamInfo<NoSampleCase>& info) { return info.param.name; });

TEST_F(PlayerOnRecordingEngine, SeveralVoicesLeaveOnlyTheNewestReachable) {
    loadSample();
    player.setMultiPlay(true);
    player.play();
    player.play();
    recordingEngine::takeCalls();

    player.setVolume(0.25f);
    player.stop();

    // Channel1 appears nowhere: it plays on while both requests go to channel2. Changing the
    // volume asks first whether the voice plays, whereas stop does not.
    Calls expected = {
        "DuetAudio_Channel_IsPlaying(channel2)",
        "DuetAudio_Channel_SetVolume(channel2, 0.25)",
        "DuetAudio_Channel_Stop(channel2)",
    };
    EXPECT_EQ(recordingEngine::calls(), expected);
}

} // namespace
