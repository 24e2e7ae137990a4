#pragma once
// A player on the recording engine, with the shared system closed before
// each test so every test starts from a fresh process's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofDataPath.h"
#include "ofFmodSoundPlayer.h"
#include "recording_engine.h"

using Calls = std::vector<std::string>;

class PlayerOnRecordingEngine : public testing::Test {
protected:
    static constexpr const char* sampleName = "sample.wav";

    void SetUp() override {
        ofFmodSoundPlayer::closeFmod();
        recordingEngine::reset();
    }

    // Loads the sample (sound1) and forgets the calls that took.
    void loadSample() {
        ASSERT_TRUE(player.load(sampleName));
        recordingEngine::takeCalls();
    }

    // Loads the sample and starts channel1, forgetting the calls.
    void startVoice() {
        loadSample();
        player.play();
        recordingEngine::takeCalls();
    }

    // What the engine is asked when a player that has a voice sounding ends.
    template <class Player>
    Calls callsOfDestroyingAPlayingPlayer() {
        {
            Player doomed;
            doomed.load(sampleName);
            doomed.play();
            recordingEngine::takeCalls();
        }
        return recordingEngine::takeCalls();
    }

    static std::string createCall(const std::string& path, const char* mode = "0x40") {
        return "DuetAudio_System_CreateSound(system1, \"" + path + "\", " + mode + ", null)";
    }

    ofFmodSoundPlayer player;
};
