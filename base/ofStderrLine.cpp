#include "ofStderrLine.h"

#include <mutex>

#if defined(_WIN32)
#include <iostream>
#else
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

namespace {

// One writer at a time: the lines, the count and the description of our
// own are shared.
std::mutex writing;
std::size_t dropped = 0;      // guarded by writing: since the last line written
std::size_t totalDropped = 0; // guarded by writing
bool cutShort = false;        // guarded by writing: the last line written lacks its end

enum class Written { whole, part, nothing };

#if defined(_WIN32)

Written writeNow(const std::string& line) {
    std::cerr << line << std::flush;
    const bool failed = std::cerr.fail();
    std::cerr.clear(); // a failed line leaves no mark on the next one
    return failed ? Written::nothing : Written::whole;
}

#elif defined(__EMSCRIPTEN__)

// A page's stderr is the browser's console, which takes every line at once.
Written writeNow(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = write(STDERR_FILENO, line.data() + at, line.size() - at);
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
        if (n > 0) at += std::size_t(n);
    }
    return at == line.size() ? Written::whole : at > 0 ? Written::part : Written::nothing;
}

#else

// Descriptor 2's file, and our own description of it (-1: none).
struct OwnWay {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};
OwnWay own; // guarded by writing

bool sameFile(const struct stat& a, const OwnWay& b) {
    return a.st_dev == b.device && a.st_ino == b.inode;
}

// Our own description of descriptor 2's pipe or terminal, opened as the
// header says; -1 where that cannot be.
int ownDescription(const struct stat& now) {
    if (own.fd >= 0 && sameFile(now, own)) return own.fd;
    if (own.fd >= 0) close(own.fd);
    own.fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    own.device = now.st_dev;
    own.inode = now.st_ino;
    return own.fd;
}

bool roomWithoutWaiting(int fd) {
    struct pollfd out = {fd, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

// Writes what the descriptor takes at once, from `at` on; the count written.
std::size_t writeWhatFits(int fd, const std::string& line, bool asSocket) {
    std::size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = asSocket ? send(fd, line.data() + at, line.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL)
                                   : write(fd, line.data() + at, line.size() - at);
        if (n > 0) at += std::size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    return at;
}

std::size_t writeWithoutWaiting(const std::string& line) {
    struct stat now;
    if (fstat(STDERR_FILENO, &now) != 0) return 0;
    if (S_ISSOCK(now.st_mode)) return writeWhatFits(STDERR_FILENO, line, true);
    if (!S_ISFIFO(now.st_mode) && !S_ISCHR(now.st_mode)) return writeWhatFits(STDERR_FILENO, line, false);
    if (const int fd = ownDescription(now); fd >= 0) return writeWhatFits(fd, line, false);
    // Without a description of our own: a pipe with room takes up to
    // PIPE_BUF bytes at once; more could wait, so a longer line goes cut.
    if (!roomWithoutWaiting(STDERR_FILENO)) return 0;
    return writeWhatFits(STDERR_FILENO, line.size() <= PIPE_BUF ? line : line.substr(0, PIPE_BUF), false);
}

Written writeNow(const std::string& line) {
    const std::size_t n = writeWithoutWaiting(line);
    return n == line.size() ? Written::whole : n > 0 ? Written::part : Written::nothing;
}

#endif

// The line as it goes out: the end of one cut short, and the drops' count
// before it.
std::string withWhatCameBefore(const std::string& line) {
    std::string out = cutShort ? "\n" : "";
    if (dropped > 0) {
        const std::size_t n = dropped;
        out += "[warning] ofLog: " + std::to_string(n) + (n == 1 ? " line was" : " lines were") +
               " dropped before this one: stderr did not take them\n";
    }
    return out + line;
}

void writeCounted(const std::string& line) {
    const std::lock_guard<std::mutex> lock(writing);
    const std::string out = withWhatCameBefore(line);
    switch (writeNow(out)) {
    case Written::whole:
        dropped = 0;
        cutShort = false;
        return;
    case Written::part: cutShort = true; break;
    case Written::nothing: break;
    }
    ++dropped;
    ++totalDropped;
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
    writeCounted(line);
    if (!pendingBefore) {
        const timespec noWait = {};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) == -1 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
#else
void ofWriteStderrLine(const std::string& line) {
    writeCounted(line);
}
#endif

std::size_t ofStderrLinesDropped() {
    const std::lock_guard<std::mutex> lock(writing);
    return totalDropped;
}
