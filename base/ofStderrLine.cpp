#include "ofStderrLine.h"

#include <iostream>
#include <mutex>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#endif

namespace {

// One writer at a time: the stream's state is shared, and a failed line's
// clear() must not race another thread's write.
std::mutex writing;

void writeWhole(const std::string& line) {
    const std::lock_guard<std::mutex> lock(writing);
    std::cerr << line << std::flush;
    std::cerr.clear(); // a failed line leaves no mark on the next one
}

} // namespace

#if !defined(_WIN32)
// SIGPIPE is held back for this thread alone while it writes (the process's
// handling of it is the application's business), and the one the write
// raised, if any, is taken off before it is let through again.
void ofWriteStderrLine(const std::string& line) {
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    writeWhole(line);
    if (!pendingBefore) {
        const timespec noWait = {};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) == -1 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
#else
void ofWriteStderrLine(const std::string& line) {
    writeWhole(line);
}
#endif
