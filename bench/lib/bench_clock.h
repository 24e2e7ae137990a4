// Clocks the benchmarks read. CPU time is what a figure is divided by, so a
// busy machine slows the wall clock but barely moves the result.
#pragma once

#include <cstdint>

namespace bench {

// CPU seconds used by every thread of this process so far.
double processCpuSeconds();

// Seconds on CLOCK_MONOTONIC, the clock every process on the machine shares:
// the latency benchmark lines up starts and captured audio with it.
double monotonicSeconds();

// Sleeps until the given CLOCK_MONOTONIC time (seconds); returns at once if it
// has passed.
void sleepUntil(double monotonicDeadline);

}  // namespace bench
