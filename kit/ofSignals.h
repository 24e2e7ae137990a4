#pragma once
// Termination signals end the frame loop in order: SIGTERM, SIGQUIT, SIGINT,
// SIGHUP and SIGABRT on POSIX systems; on Windows SIGTERM, SIGINT and
// SIGABRT, and the console's Ctrl-C (recorded as SIGINT), Ctrl-Break
// (SIGBREAK) and close, logoff and shutdown events (SIGTERM). A signal the
// program was started with set to be ignored (SIGHUP under nohup, SIGINT
// and SIGQUIT for a shell's background command) is left ignored. The
// handler does only what is async-signal-safe: it puts the signals it
// handles back to their default handling, so that a second one ends the
// process at once; it records which one came, for the loop to act on at
// its next test; it cancels loads (ofSoundCancelLoads), so that a long
// sample loading in setup() does not keep the loop from that test; and it
// wakes the exit watchdog (ofExitWatchdog.h).

// Installs the one handler for the signals (and the console's events), and
// lets loads go on (ofSoundAllowLoads) after a signal of an earlier run.
// Thread safety: main thread, before other threads are started.
void ofInstallTerminationHandler();

// The signal that came since the last call, or 0; clears the record.
// Thread safety: any thread; lock-free and async-signal-safe.
int ofTakeTerminationSignal();
