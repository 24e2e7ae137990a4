#include "output/host_signals.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

namespace duet::audio {

#if defined(_WIN32)

void startWithHostSignalsHeld(const std::function<void()>& startThread) { startThread(); }

#else

void startWithHostSignalsHeld(const std::function<void()>& startThread) {
  // The signals a process is sent, not those a thread raises on itself by a
  // fault (SIGSEGV and its kin stay deliverable, for a crash to be reported).
  static const int kSent[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,  SIGABRT,   SIGPIPE, SIGALRM,
                              SIGCHLD, SIGUSR1, SIGUSR2, SIGWINCH, SIGVTALRM, SIGPROF};
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal : kSent) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};
  startThread();
}

#endif

}  // namespace duet::audio
