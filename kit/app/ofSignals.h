#pragma once
// Termination signals (SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT) end the
// frame loop in order. The handler only puts the five back to their default
// handling, so that a second signal ends the process at once, and records
// which one came; the loop acts on it at its next test.

// Installs the one handler for the five signals.
// Thread safety: main thread, before other threads are started.
void ofInstallTerminationHandler();

// The signal that came since the last call, or 0; clears the record.
// Thread safety: any thread; lock-free and async-signal-safe.
int ofTakeTerminationSignal();
