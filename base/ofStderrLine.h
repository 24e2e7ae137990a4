#pragma once
// One whole line onto the standard error stream, for the log.
#include <cstddef>
#include <string>

// Writes the line at once, or drops it: nothing ever waits for stderr. A
// line that cannot be written (stderr closed, a pipe whose reader has gone,
// or one whose reader does not read and that is full) is dropped and
// counted, and the program goes on: on POSIX a write into a pipe without a
// reader would otherwise end the process with SIGPIPE, and one into a full
// pipe would wait until the reader reads, which may be never. The next line
// is tried afresh; the first one written after drops says how many went
// before it, on a warning line of its own, and one cut short (its tail did
// not fit) is ended before the next, and counted with the dropped.
//
// How a write that cannot wait is made on POSIX, by what descriptor 2 is:
// - a pipe, FIFO or terminal: through an open file description of its own
//   (/proc/self/fd/2 opened afresh), with O_NONBLOCK set on that one only.
//   Setting O_NONBLOCK on descriptor 2 itself, or on a dup of it, would set
//   it on the description shared with the rest of the program and with
//   every process that holds it (the shell, the other programs of a
//   pipeline), whose own writes and reads would then fail with EAGAIN.
//   Where that open fails (no /proc, a pipe of another user's), the line is
//   written only if poll() says, without waiting, that the pipe has room;
//   a line of up to PIPE_BUF bytes then goes whole unless another writer
//   fills the pipe in between.
// - a socket: send() with MSG_DONTWAIT, which asks for it call by call;
// - a file (a disk's, which never waits for a reader): write() as it is.
// The description of its own follows descriptor 2 when the program points
// that elsewhere (it is looked at before every line), and holds the pipe
// open for as long as it is kept.
//
// On Windows the line goes through std::cerr, and a console or pipe that
// does not take it still holds the writing thread. A page's stderr is the
// browser's console, written as it is.
//
// Thread safety: any thread; lines from several threads never interleave.
void ofWriteStderrLine(const std::string& line);

// How many lines were dropped so far in the process.
// Thread safety: any thread.
std::size_t ofStderrLinesDropped();
