#include "bench_clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace bench {

namespace {
double secondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}  // namespace

// WebAssembly has no clock of the process's processor time (emscripten's
// answers 0); its one thread runs from start to end, so the time that
// passes is its time, as long as the machine's other work leaves it a core.
#if defined(__EMSCRIPTEN__)
double processCpuSeconds() { return secondsOf(CLOCK_MONOTONIC); }
#else
double processCpuSeconds() { return secondsOf(CLOCK_PROCESS_CPUTIME_ID); }
#endif

double monotonicSeconds() { return secondsOf(CLOCK_MONOTONIC); }

void sleepUntil(double monotonicDeadline) {
  timespec deadline{};
  deadline.tv_sec = time_t(std::floor(monotonicDeadline));
  deadline.tv_nsec = long((monotonicDeadline - double(deadline.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace bench
