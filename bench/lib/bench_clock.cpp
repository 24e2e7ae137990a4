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

double processCpuSeconds() { return secondsOf(CLOCK_PROCESS_CPUTIME_ID); }

double monotonicSeconds() { return secondsOf(CLOCK_MONOTONIC); }

void sleepUntil(double monotonicDeadline) {
  timespec deadline{};
  deadline.tv_sec = time_t(std::floor(monotonicDeadline));
  deadline.tv_nsec = long((monotonicDeadline - double(deadline.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace bench
