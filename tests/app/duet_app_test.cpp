// The application itself, on the recording engine: destroyed through the
// output stream base it inherits, it runs its own destructor, which lets go
// of its second sample and then its first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofApp.h"
#include "ofFmodSoundPlayer.h"
#include "recording_engine.h"

namespace {

std::vector<std::string> releases(const std::vector<std::string>& calls) {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.rfind("DuetAudio_Sound_Release", 0) == 0) found.push_back(call);
    return found;
}

TEST(DuetApp, DestroyedThroughItsOutputBaseReleasesItsSecondSampleThenItsFirst) {
    ofFmodSoundPlayer::closeFmod();
    recordingEngine::reset();
    ofApp* app = new ofApp();
    app->setup(); // sound1 loads the first sound made, sound2 the second
    ofBaseSoundOutput* output = app;
    recordingEngine::takeCalls();
    delete output;
    EXPECT_EQ(releases(recordingEngine::takeCalls()),
              (std::vector<std::string>{"DuetAudio_Sound_Release(sound2)", "DuetAudio_Sound_Release(sound1)"}));
    ofFmodSoundPlayer::closeFmod();
}

} // namespace
