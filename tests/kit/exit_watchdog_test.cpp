// After a termination signal, the watchdog ends the process (status 0) once
// its bound has passed, and only while the main thread is inside the window
// system: never inside a callback into the kit, never in the kit's own code,
// never once the exit sequence has closed the sound system.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ofAppRunner.h"
#include "ofExitWatchdog.h"

namespace {

void wait(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

// Each child starts afresh: a child forked from this program would inherit
// a kit started, and a watchdog counted as started, by an earlier test,
// without the watchdog's thread.
// Such a child is the test program run again (execv), which under an
// emulator (qemu-user, no binfmt_misc) the system cannot start: there
// these run on real processors only.
class ExitWatchdogDeathTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* emulator = std::getenv("DUET_EMULATOR"); emulator && *emulator)
            GTEST_SKIP() << "run by an emulator (" << emulator
                         << "), under which the test program cannot start itself again for a death test; "
                            "this runs on real processors only";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};
constexpr auto pastTheBound = ofExitWatchdogBound + std::chrono::milliseconds(300);
constexpr int notEnded = 3;

TEST_F(ExitWatchdogDeathTest, EndsTheProcessInsideTheWindowSystemOnlyOutsideItsCallbacks) {
    EXPECT_EXIT(
        {
            ofInit();
            std::raise(SIGTERM);
            ofWindowSystemCall inWindowSystem;
            {
                ofWindowSystemCallback inKit;
                wait(pastTheBound);
                std::fputs("back from the callback\n", stderr);
            }
            wait(std::chrono::seconds(5));
            std::_Exit(notEnded);
        },
        testing::ExitedWithCode(0), "back from the callback");
}

TEST_F(ExitWatchdogDeathTest, LeavesTheProcessAloneOnceTheExitSequenceClosedTheSound) {
    EXPECT_EXIT(
        {
            ofInit();
            std::raise(SIGTERM);
            ofExitCallback();
            ofWindowSystemCall inWindowSystem;
            wait(pastTheBound);
            std::_Exit(notEnded);
        },
        testing::ExitedWithCode(notEnded), "");
}

} // namespace
