// The log: an entry streamed in pieces comes out as one line on stderr.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "ofLog.h"
#include "ofStderrLine.h"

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
// works again, comes out whole after the count of those dropped; the
// thread's signal mask and pending signals are as before.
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[warning] ofLog: 2 lines were dropped before this one: stderr did not take them\n"
              "[ error ] mod: written\n");
}

// A page has no pipe whose reader waits, and no second thread to write from.
#if !defined(__EMSCRIPTEN__)
// Everything the pipe holds now, waiting for none of it.
std::string drain(int readEnd) {
    std::string got;
    char bytes[4096];
    struct pollfd in = {readEnd, POLLIN, 0};
    while (poll(&in, 1, 0) == 1 && (in.revents & POLLIN)) {
        const ssize_t n = read(readEnd, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, std::size_t(n));
    }
    return got;
}

// As `program 2>&1 | sleep 600`: a pipe whose reader never reads, full. The
// line is dropped and counted at once, the pipe's shared description stays
// as the program got it (waiting), and once the reader reads, the next line
// comes with the count of those dropped.
TEST(ofLogError, DropsALineAFullPipeCannotTakeAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string page(4096, 'x');
    while (write(ends[1], page.data(), page.size()) > 0) {
    }
    while (write(ends[1], "x", 1) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    const std::size_t droppedBefore = ofStderrLinesDropped();

    auto line = std::async(std::launch::async, [] { ofLogError("mod") << "into a full pipe"; });
    const bool returned = line.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    drain(ends[0]); // a writer that waits is let go
    line.wait();
    EXPECT_TRUE(returned) << "the line waited for the pipe's reader";
    EXPECT_EQ(ofStderrLinesDropped(), droppedBefore + 1);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "the shared description was set not to wait";

    ofLogError("mod") << "read";
    const std::string got = drain(ends[0]);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(got,
              "[warning] ofLog: 1 line was dropped before this one: stderr did not take them\n"
              "[ error ] mod: read\n");
}
#endif // !__EMSCRIPTEN__
#endif

TEST(ofLogLevelName, IsCentredInTheWidthOfTheLongestName) {
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR), "error");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_ERROR, true), " error ");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_WARNING, true), "warning");
    EXPECT_EQ(ofGetLogLevelName(OF_LOG_NOTICE, true).size(), 7u);
}

} // namespace
