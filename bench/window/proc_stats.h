// What /proc tells about another process: the CPU it has used and its peak
// resident memory.
#pragma once

#include <sys/types.h>

namespace bench {

// utime + stime of every thread of `pid`, in seconds; negative once it is gone.
double processCpuSecondsOf(pid_t pid);

// VmHWM of `pid` in KiB (its peak resident set), or -1.
long peakResidentKib(pid_t pid);

}  // namespace bench
