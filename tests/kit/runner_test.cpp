// Starting and ending the kit without a window: a window that cannot be
// created ends the process, ofRunApp's preconditions, and the exit sequence
// shutting the sound system down once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofFmodSoundPlayer.h"
#include "recording_engine.h"

namespace {

class CountedApp : public ofBaseApp {
public:
    explicit CountedApp(int& destroyed) : destroyed_(destroyed) {}
    ~CountedApp() override { ++destroyed_; }
    void setup() override { setupCalled = true; }
    bool setupCalled = false;

private:
    int& destroyed_;
};

// An X display can be missing; a Windows desktop cannot.
#if !defined(_WIN32)
TEST(SetupOpenGL, WithoutADisplaySaysWhyInOneLineAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            ofSetupOpenGL(1024, 768, OF_WINDOW);
        },
        testing::ExitedWithCode(1), "^\\[ error \\] ofAppGLFWWindow: could not start GLFW: [^\n]+\n$");
}
#endif

TEST(RunApp, WithoutAWindowSaysSoDestroysTheAppAndReturnsOne) {
    int destroyed = 0;
    testing::internal::CaptureStderr();
    int status = ofRunApp(new CountedApp(destroyed));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(err, "[ error ] ofRunApp: no window to run in: ofSetupOpenGL was not called\n");
    EXPECT_EQ(ofGetWidth(), 0);
    EXPECT_EQ(ofGetHeight(), 0);
}

int countOf(const std::vector<std::string>& calls, const std::string& prefix) {
    return int(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST(ExitCallback, ShutsTheSoundSystemDownOnceAndItsSecondRunDoesNothing) {
    ofFmodSoundPlayer::closeFmod();
    recordingEngine::reset();
    ofInit();
    {
        ofFmodSoundPlayer player;
        player.load("sample.wav");
    }
    recordingEngine::takeCalls();

    ofExitCallback();
    EXPECT_EQ(countOf(recordingEngine::takeCalls(), "DuetAudio_System_Close"), 1);
    ofExitCallback();
    EXPECT_TRUE(recordingEngine::takeCalls().empty());
}

} // namespace
