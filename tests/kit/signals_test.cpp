// Each termination signal is recorded once and puts them all back to their
// default handling, so that a second one ends the process.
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
bool hasDefaultHandling(int signalNumber) {
    auto current = std::signal(signalNumber, SIG_DFL);
    std::signal(signalNumber, current);
    return current == SIG_DFL;
}
const int terminationSignals[] = {SIGTERM, SIGINT, SIGABRT};
// The C runtime's default for SIGTERM ends the process with status 3.
const auto endedBySigterm = testing::ExitedWithCode(3);
#else
bool hasDefaultHandling(int signalNumber) {
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}
const int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};
const auto endedBySigterm = testing::KilledBySignal(SIGTERM);
#endif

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
