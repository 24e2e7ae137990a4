// Start-up stamps: asked for by DUET_STARTUP_STAMPS, each one a line
// "STAGE SECONDS" on the steady clock another process reads too (the
// window probe sets a program's stamps against its own launch). The
// variable is read once, at the process's first stamp (its static
// initialisation stamps already), so each case runs in a child started
// with the variable set, as the probe starts a program: where there are
// death tests (not in node).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ofStartupStamps.h"
#include "scoped_env.h"
#include "scratch_folder.h"

#if GTEST_HAS_DEATH_TEST
namespace {

using duet::test_support::ScopedEnv;
using duet::test_support::ScratchFolder;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Stamp {
    std::string stage;
    double seconds;
};

std::vector<Stamp> stampsIn(const std::string& path) {
    std::ifstream file(path);
    std::vector<Stamp> stamps;
    for (Stamp stamp; file >> stamp.stage >> stamp.seconds;) stamps.push_back(stamp);
    return stamps;
}

class StartupStampsDeathTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* emulator = std::getenv("DUET_EMULATOR"); emulator && *emulator)
            GTEST_SKIP() << "run by an emulator (" << emulator << "), which cannot start the test program again";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    ScratchFolder folder;
};

TEST_F(StartupStampsDeathTest, EachStampIsALineOnTheClockOfEveryProcessInTheOrderMade) {
    const std::string path = folder.path("stamps");
    ScopedEnv asked("DUET_STARTUP_STAMPS", path.c_str());
    const double before = steadySeconds();
    EXPECT_EXIT(
        {
            ofStartupStamp("first");
            ofStartupStamp("second");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    const double after = steadySeconds();
    const std::vector<Stamp> stamps = stampsIn(path);
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_EQ(stamps[0].stage, "static_init"); // the first of the child's own code
    EXPECT_EQ(stamps[1].stage, "first");
    EXPECT_EQ(stamps[2].stage, "second");
    for (const Stamp& stamp : stamps) {
        EXPECT_GE(stamp.seconds, before - 1e-6) << stamp.stage;
        EXPECT_LE(stamp.seconds, after + 1e-6) << stamp.stage;
    }
    EXPECT_LE(stamps[0].seconds, stamps[1].seconds);
    EXPECT_LE(stamps[1].seconds, stamps[2].seconds);
}

TEST_F(StartupStampsDeathTest, WithoutTheVariableNothingIsWritten) {
    const std::string path = folder.path("stamps");
    ScopedEnv notAsked("DUET_STARTUP_STAMPS", nullptr);
    EXPECT_EXIT(
        {
            ofStartupStamp("first");
            std::_Exit(std::ifstream(path).good() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::ifstream(path).good());
}

} // namespace
#endif
