// The exit sequence at an exit() called anywhere: after the statics made
// since the kit's start are gone, and from another thread while the main
// thread runs the loop, is held in the window system or elsewhere. Each
// child process reports, from a function registered before the kit's
// start (so run after the sequence), how often the sound system closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ofAppRunner.h"
#include "ofExitWatchdog.h"
#include "ofFmodSoundPlayer.h"
#include "ofMainLoop.h"
#include "ofSoundStream.h"
#include "recording_engine.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> sequenceDone{false};

// Registered before the kit's start: runs once the sequence is over.
void reportCloses() {
    const auto& calls = recordingEngine::calls();
    const auto closes = std::count(calls.begin(), calls.end(), std::string("DuetAudio_System_Close(system1)"));
    std::fprintf(stderr, "sound system closed %d times\n", int(closes));
    sequenceDone.store(true);
    // Time for a main thread that wrongly runs on to show it.
    std::this_thread::sleep_for(300ms);
}

// A kit started with a sound system open, as by an application's first load.
void startWithSound() {
    ofFmodSoundPlayer::closeFmod();
    recordingEngine::reset();
    std::atexit(reportCloses);
    ofInit();
    static ofFmodSoundPlayer player; // made after the start
    player.load("sample.wav");
}

void exitOnAnotherThread(int status) {
    std::thread([status] { std::exit(status); }).detach();
}

class ExitSequenceDeathTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* emulator = std::getenv("DUET_EMULATOR"); emulator && *emulator)
            GTEST_SKIP() << "run by an emulator (" << emulator
                         << "), under which the test program cannot start itself again for a death test";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};
constexpr int ranOn = 4;

// A stream an application still holds at its exit: the list of streams,
// made after the kit's start as the first stream is, must outlive the
// statics that exit() destroys before the sequence stops every stream.
TEST_F(ExitSequenceDeathTest, RunsAtAnExitOnTheMainThreadAfterTheStaticsMadeSinceTheStart) {
    EXPECT_EXIT(
        {
            startWithSound();
            new ofSoundStream; // an application's, never destroyed
            new ofSoundStream;
            std::exit(3);
        },
        testing::ExitedWithCode(3), "^sound system closed 1 times\n$");
}

// The main thread stops at the loop's next test and runs the sequence; it
// never returns to the loop, while the other thread's exit() goes on.
TEST_F(ExitSequenceDeathTest, ExitOnAnotherThreadStopsTheMainThreadAtTheLoopsNextTest) {
    EXPECT_EXIT(
        {
            startWithSound();
            exitOnAnotherThread(3);
            for (;;) {
                ofGetMainLoop().step();
                if (sequenceDone.load()) {
                    std::fputs("the main thread ran on\n", stderr);
                    std::_Exit(ranOn);
                }
                std::this_thread::sleep_for(1ms);
            }
        },
        testing::ExitedWithCode(3), "^sound system closed 1 times\n$");
}

// A main thread held in the window system past the bound is claimed, as the
// watchdog claims it, and the sound system closed from the exiting thread.
TEST_F(ExitSequenceDeathTest, ExitOnAnotherThreadClaimsAMainThreadHeldInTheWindowSystem) {
    EXPECT_EXIT(
        {
            startWithSound();
            ofWindowSystemCall inWindowSystem;
            exitOnAnotherThread(3);
            std::this_thread::sleep_for(ofExitWatchdogBound + 3s);
            std::_Exit(ranOn);
        },
        testing::ExitedWithCode(3), "^sound system closed 1 times\n$");
}

// Held anywhere else (a long load), it keeps the sound system: the exit
// still ends the process, with its status, once the bound has passed.
TEST_F(ExitSequenceDeathTest, ExitOnAnotherThreadEndsWithItsStatusWhateverHoldsTheMainThread) {
    EXPECT_EXIT(
        {
            startWithSound();
            exitOnAnotherThread(3);
            std::this_thread::sleep_for(ofExitWatchdogBound + 3s);
            std::_Exit(ranOn);
        },
        testing::ExitedWithCode(3), "^sound system closed 0 times\n$");
}

} // namespace
