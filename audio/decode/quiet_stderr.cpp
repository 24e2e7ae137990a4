/*
 * Swaps descriptor 2 for the null device and back: the constructor keeps the old target in saved_
 * for the destructor to restore, and -1 there means nothing to undo.
 */
#include "decode/quiet_stderr.h"

#include <fcntl.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace duet::audio {
namespace {

// The C runtime's descriptor calls in each system's spelling.
constexpr int kStderr = 2;
#if defined(_WIN32)
int openNullDevice() { return _open("NUL", _O_WRONLY | _O_NOINHERIT); }
int copyOf(int fd) { return _dup(fd); }
int pointAt(int from, int to) { return _dup2(from, to); }
void closeDescriptor(int fd) { _close(fd); }
#else
int openNullDevice() { return open("/dev/null", O_WRONLY | O_CLOEXEC); }
int copyOf(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }
// dup2 returns the new descriptor (2 here) where _dup2 returns 0, so success is mapped to 0.
int pointAt(int from, int to) { return dup2(from, to) < 0 ? -1 : 0; }
void closeDescriptor(int fd) { close(fd); }
#endif

}  // namespace

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  const int null = openNullDevice();
  if (null < 0) return;
  saved_ = copyOf(kStderr);
  if (saved_ >= 0 && pointAt(null, kStderr) != 0) {
    closeDescriptor(saved_);
    saved_ = -1;
  }
  // Descriptor 2 now holds the null device open by itself.
  closeDescriptor(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Text still buffered must drain into the null device before the old target returns.
  std::fflush(stderr);
  pointAt(saved_, kStderr);
  closeDescriptor(saved_);
}

}  // namespace duet::audio
