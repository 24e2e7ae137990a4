// Each of the five termination signals is recorded once and puts the five
// back to their default handling, so that a second one ends the process.
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

#include "ofSignals.h"

namespace {

bool hasDefaultHandling(int signalNumber) {
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

const int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, IsRecordedOnceAndRestoresTheDefaultsOfAllFive) {
    ofTakeTerminationSignal();
    ofInstallTerminationHandler();
    for (int s : terminationSignals) ASSERT_FALSE(hasDefaultHandling(s));

    std::raise(GetParam());

    EXPECT_EQ(ofTakeTerminationSignal(), GetParam());
    EXPECT_EQ(ofTakeTerminationSignal(), 0);
    for (int s : terminationSignals) EXPECT_TRUE(hasDefaultHandling(s)) << "signal " << s;
}

INSTANTIATE_TEST_SUITE_P(EachOfTheFive, TerminationSignal, testing::ValuesIn(terminationSignals));

TEST(TerminationSignalDeathTest, ASecondOneGetsTheDefaultHandling) {
    EXPECT_EXIT(
        {
            ofInstallTerminationHandler();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

} // namespace
