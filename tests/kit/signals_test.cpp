// Each termination signal is recorded once and puts them all back to their
// default handling, so that a second one ends the process; one ignored from
// the start is left ignored.
#include <gtest/gtest.h>

#include <csignal>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "ofSignals.h"

namespace {

#if defined(_WIN32)
// Windows has no call that only reads a signal's handling: it is set and
// put back.
bool hasHandling(int signalNumber, void (*handling)(int)) {
    auto current = std::signal(signalNumber, SIG_DFL);
    std::signal(signalNumber, current);
    return current == handling;
}
const int terminationSignals[] = {SIGTERM, SIGINT, SIGABRT};
// The C runtime's default for SIGTERM ends the process with status 3.
const auto endedBySigterm = testing::ExitedWithCode(3);
#else
bool hasHandling(int signalNumber, void (*handling)(int)) {
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == handling;
}
const int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};
const auto endedBySigterm = testing::KilledBySignal(SIGTERM);
#endif

bool hasDefaultHandling(int signalNumber) {
    return hasHandling(signalNumber, SIG_DFL);
}
bool isIgnored(int signalNumber) {
    return hasHandling(signalNumber, SIG_IGN);
}

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, IsRecordedOnceAndRestoresTheDefaultsOfAll) {
    ofTakeTerminationSignal();
    ofInstallTerminationHandler();
    for (int s : terminationSignals) ASSERT_FALSE(hasDefaultHandling(s));

    std::raise(GetParam());

    EXPECT_EQ(ofTakeTerminationSignal(), GetParam());
    EXPECT_EQ(ofTakeTerminationSignal(), 0);
    for (int s : terminationSignals) EXPECT_TRUE(hasDefaultHandling(s)) << "signal " << s;
}

// As nohup leaves SIGHUP: ignored when the handler is installed, and still
// after another signal came and put the handled ones back to their defaults.
TEST_P(TerminationSignal, LeftIgnoredWhenIgnoredBeforeTheHandlerWasInstalled) {
    const int ignored = GetParam();
    const int other = ignored == SIGTERM ? SIGINT : SIGTERM;
    ofTakeTerminationSignal();
    std::signal(ignored, SIG_IGN);
    ofInstallTerminationHandler();
    EXPECT_TRUE(isIgnored(ignored));
    for (int s : terminationSignals) {
        if (s != ignored) {
            EXPECT_FALSE(hasDefaultHandling(s) || isIgnored(s)) << "signal " << s;
        }
    }

    std::raise(ignored);
    EXPECT_EQ(ofTakeTerminationSignal(), 0);
    std::raise(other);
    EXPECT_EQ(ofTakeTerminationSignal(), other);
    EXPECT_TRUE(isIgnored(ignored));
    for (int s : terminationSignals) {
        if (s != ignored) {
            EXPECT_TRUE(hasDefaultHandling(s)) << "signal " << s;
        }
    }
    std::signal(ignored, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(EachOfThem, TerminationSignal, testing::ValuesIn(terminationSignals));

TEST(TerminationSignalDeathTest, ASecondOneGetsTheDefaultHandling) {
    EXPECT_EXIT(
        {
            ofInstallTerminationHandler();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        endedBySigterm, "");
}

} // namespace
