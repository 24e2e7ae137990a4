/*
 * Points the whole process's descriptor 2 at /dev/null while an object lives, then back.
 */
#include "io/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace duet::audio {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && dup2(devnull, STDERR_FILENO) < 0) {
    close(saved_);
    // With -1 the destructor restores nothing.
    saved_ = -1;
  }
  close(devnull);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Flushed before the switch back, so text buffered meanwhile is discarded too.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace duet::audio
