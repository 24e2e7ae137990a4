// The log: an entry streamed in pieces comes out as one line on stderr.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

#include "ofLog.h"

namespace {

TEST(ofLogError, PrintsOneLineWhenTheEntryEnds) {
    testing::internal::CaptureStderr();
    {
        ofLogError log("ofFmodSoundPlayer");
        log << "loadSound(): could not load \""
            << "a.wav";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "printed before the entry ended";
        testing::internal::CaptureStderr();
        log << "\"";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"a.wav\"\n");
}

TEST(ofLogError, StreamsNumbersAsTheStreamWritesThem) {
    testing::internal::CaptureStderr();
    ofLogError("mod") << "a" << 1 << ' ' << 0.5f;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ error ] mod: a1 0.5\n");
}

#if !defined(_WIN32)
// As `program 2>&1 | true`: a line into a pipe without a reader would end
// the process with SIGPIPE. It is dropped; the next line, to a stderr that
// works again, comes out whole; the thread's signal mask and pending
// signals are as before.
TEST(ofLogError, DropsALineStderrCannotTakeAndWritesTheNext) {
    int lost[2];
    ASSERT_EQ(pipe(lost), 0);
    close(lost[0]);
    const int savedStderr = dup(STDERR_FILENO);
    sigset_t maskBefore, maskAfter, pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);
    dup2(lost[1], STDERR_FILENO);
    ofLogError("mod") << "lost";
    ofLogError("mod") << "lost too";
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(lost[1]);
    pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE));

    testing::internal::CaptureStderr();
    ofLogError("mod") << "written";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ error ] mod: written\n");
}
#endif

TEST(ofLogLevelName, IsCentredInTheWidthOfTheLongestName) {
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR), "error");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR, true), " error ");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_WARNING, true), "warning");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_NOTICE, true).size(), 7u);
}

} // namespace
