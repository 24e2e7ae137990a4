#pragma once
// Termination signals end the frame loop in order: SIGTERM, SIGQUIT, SIGINT,
// SIGHUP and SIGABRT on POSIX systems; on Windows SIGTERM, SIGINT and
// SIGABRT, and the console's Ctrl-C (recorded as SIGINT), Ctrl-Break
// (SIGBREAK) and close, logoff and shutdown events (SIGTERM). A signal the
// program was started with set to be ignored (SIGHUP under nohup, SIGINT
// and SIGQUIT for a shell's background command) is left ignored. The
// handler only puts the signals it handles back to their default handling,
// so that a second one ends the process at once, and records which one
// came; the loop acts on it at its next test.

// Installs the one handler for the signals (and the console's events).
// Thread safety: main thread, before other threads are started.
void ofInstallTerminationHandler();

// The signal that came since the last call, or 0; clears the record.
// Thread safety: any thread; lock-free and async-signal-safe.
int ofTakeTerminationSignal();
