// What /proc tells about another process: the CPU it has used and its peak
// resident memory.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace bench {

// utime + stime of every thread of `pid`, in seconds; negative once it is gone.
double processCpuSecondsOf(pid_t pid);

// VmHWM of `pid` in KiB (its peak resident set), or -1.
long peakResidentKib(pid_t pid);

// The resident set of `pid` now, in KiB, by what is mapped
// (/proc/<pid>/smaps): a file by its name without the folder and the
// version after ".so" (libLLVM-15.so.1 as libLLVM-15.so), "[heap]",
// "[stack]", and "anonymous" for mappings without a name (thread stacks,
// large allocations, the GL driver's buffers). Empty once it is gone.
std::map<std::string, long> residentKibByMapping(pid_t pid);

}  // namespace bench
