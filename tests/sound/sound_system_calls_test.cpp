// The calls on the whole sound system (ofSoundGetSpectrum, ofSoundSetVolume,
// ofSoundStopAll, ofSoundUpdate), seen from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player_fixture.h"
#include "ofSoundPlayer.h"

namespace {

using SoundSystemCalls = PlayerOnRecordingEngine;

// With no sound loaded there is no engine system to ask, yet the spectrum call must still hand
// back 64 readable floats.
TEST_F(SoundSystemCalls, BeforeAnySystemTheSpectrumIsZerosAndNothingIsMade) {
    const float* bands = ofSoundGetSpectrum(64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(bands[k], 0.0f) << k;
    ofSoundStopAll();
    ofSoundUpdate();
    // One check covers all three calls above: had the spectrum, the stop or the update reached the
    // engine, the list would hold it.
    EXPECT_TRUE(recordingEngine::calls().empty());
}

TEST_F(SoundSystemCalls, TheSpectrumIsTheEnginesAndStaysUntilTheNextCall) {
    loadSample();
    const float* bands = ofSoundGetSpectrum(512);
    EXPECT_EQ(recordingEngine::takeCalls(), Calls{"DuetAudio_GetSpectrum(system1, 512)"});
    // The recording engine's band k reads k + 1, so the first of 512 is 1 and the last is 512.
    EXPECT_EQ(bands[0], 1.0f);
    EXPECT_EQ(bands[511], 512.0f);
}

// Out of range, the count is taken into 1 to 8192 with a warning, said
// again only when the count asked changes (a drawing asks every frame).
TEST_F(SoundSystemCalls, BandCountsOutOfRangeAreClampedWithOneWarning) {
    loadSample();
    struct Case {
        int asked, given;
        bool warned;
    };
    // Order matters, as each row's warning depends on the rows before it: -1 warns although it
    // gives 1 just as 0 did, and the last 0 warns again because other counts came between.
    const Case cases[] = {{1, 1, false},      {2, 2, false},   {8192, 8192, false},  {0, 1, true},
                          {0, 1, false},      {-1, 1, true},   {100000, 8192, true}, {100000, 8192, false},
                          {8193, 8192, true}, {64, 64, false}, {0, 1, true}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const float* bands = ofSoundGetSpectrum(c.asked);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(recordingEngine::takeCalls(),
                  Calls{"DuetAudio_GetSpectrum(system1, " + std::to_string(c.given) + ")"})
            << c.asked;
        // The last band equals the count given, so this also shows that the returned array reaches
        // that far.
        EXPECT_EQ(bands[c.given - 1], float(c.given)) << c.asked;
        if (c.warned)
            EXPECT_EQ(said, "[warning] ofSoundPlayer: ofSoundGetSpectrum(): " + std::to_string(c.asked) +
                                " bands asked for; giving " + std::to_string(c.given) + " (1 to 8192)\n");
        else EXPECT_EQ(said, "") << c.asked;
    }
}

TEST_F(SoundSystemCalls, TheMasterVolumeReachesTheOpenSystemAndEveryLaterOne) {
    ofSoundSetVolume(0.25f);
    // No system is open yet, so the volume has to be kept until the load below opens one.
    EXPECT_TRUE(recordingEngine::takeCalls().empty());
    player.load(sampleName);
    const Calls made = recordingEngine::takeCalls();
    // Counted within the list, not compared with the whole of it, so the load's other calls don't
    // matter.
    EXPECT_EQ(std::count(made.begin(), made.end(), "DuetAudio_SetMasterVolume(system1, 0.25)"), 1);
    ofSoundSetVolume(0.75f);
    EXPECT_EQ(recordingEngine::takeCalls(), Calls{"DuetAudio_SetMasterVolume(system1, 0.75)"});
    ofSoundSetVolume(1.0f); // for the tests after this one
}

TEST_F(SoundSystemCalls, StopAllAndUpdateGoToTheSharedSystem) {
    startVoice();
    ofSoundStopAll();
    ofSoundUpdate();
    // Comparing the whole list fixes the order too, and shows that the stop is one call on the
    // system, not one for each voice.
    EXPECT_EQ(recordingEngine::takeCalls(),
              (Calls{"DuetAudio_StopAllChannels(system1)", "DuetAudio_System_Update(system1)"}));
}

} // namespace
