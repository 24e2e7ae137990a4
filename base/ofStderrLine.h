#pragma once
// One whole line onto the standard error stream, for the log.
#include <string>

// Writes the line and flushes it. A line that cannot be written (stderr
// closed, full, or a pipe whose reader has gone) is dropped and the program
// goes on: on POSIX a write into a pipe without a reader would otherwise
// end the process with SIGPIPE. The next line is tried afresh.
// Thread safety: any thread; lines from several threads never interleave.
void ofWriteStderrLine(const std::string& line);
