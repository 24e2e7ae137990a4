// Frames are held to the display's rate, and a late frame is not followed
// by a rush of catching up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ofFramePacer.h"

namespace {

using namespace std::chrono_literals;
using clock_t_ = ofFramePacer::clock;

TEST(FramePacer, NextDeadlineIsOnePeriodOnWhileOnTimeAndNowWhenLate) {
    const clock_t_::time_point start{};
    const clock_t_::duration period = 16ms;
    struct Case {
        clock_t_::duration now;  // since the previous deadline
        clock_t_::duration next; // since the previous deadline
    } cases[] = {
        {0ms, 16ms},  // the swap returned at once: wait a whole period
        {10ms, 16ms}, // early: wait for the rest
        {16ms, 16ms}, // exactly due
        {40ms, 40ms}, // late: go on at once, and count from now
    };
    for (const Case& c : cases)
        EXPECT_EQ(ofFramePacer::nextDeadline(start, start + c.now, period) - start, c.next)
            << "now at +" << std::chrono::duration_cast<std::chrono::milliseconds>(c.now).count() << " ms";
}

TEST(FramePacer, PeriodFollowsTheRefreshRateAndFallsBackTo60Hz) {
    EXPECT_EQ(ofFramePacer(144).period(),
              std::chrono::duration_cast<clock_t_::duration>(std::chrono::duration<double>(1.0 / 144)));
    EXPECT_EQ(ofFramePacer(0).period(), ofFramePacer(60).period());
    EXPECT_EQ(ofFramePacer(-1).period(), ofFramePacer(60).period());
}

// Events come during the wait: each one ends a wait early, and the pacer
// waits again for what is left, so the frame still starts on time.
TEST(FramePacer, WaitsAgainForWhatIsLeftAfterAnEarlyReturn) {
    ofFramePacer pacer(100); // 10 ms frames
    pacer.waitForNextFrame([](clock_t_::duration left) {
        std::this_thread::sleep_for(left);
        return true;
    });
    std::vector<clock_t_::duration> asked;
    const clock_t_::time_point start = clock_t_::now();
    pacer.waitForNextFrame([&](clock_t_::duration left) {
        asked.push_back(left);
        if (asked.size() < 3) return true; // an event came at once
        std::this_thread::sleep_for(left);
        return true;
    });
    ASSERT_GE(asked.size(), 3u);
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_LE(asked[i], pacer.period()) << "wait " << i;
        if (i > 0) {
            EXPECT_LE(asked[i], asked[i - 1]) << "wait " << i << " asks for more than the one before";
        }
    }
    EXPECT_GE(clock_t_::now() - start, asked.back()) << "the frame started before its deadline";
}

// An event that the loop must act on (a close) ends the wait where it came,
// not at the deadline.
TEST(FramePacer, AWaitThatAnswersFalseEndsTheFrameAtOnce) {
    ofFramePacer pacer(1); // 1 s frames: the wait asked for is the whole second
    int waits = 0;
    pacer.waitForNextFrame([&](clock_t_::duration) {
        ++waits;
        return false;
    });
    EXPECT_EQ(waits, 1);
}

} // namespace
