#include "ofStandardStreams.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

void ofOpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, so this one: the ones below are open.
        int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return; // nothing left to open with; the streams stay as they are
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
#else
// Not looked into on Windows yet: whether its C runtime hands a closed
// standard descriptor to the next file opened.
void ofOpenStandardStreams() {}
#endif
