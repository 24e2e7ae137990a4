#pragma once
// Where a program's start-up goes, told when asked: with the environment
// variable DUET_STARTUP_STAMPS naming a file, each stamp appends one line
// "STAGE SECONDS" to it, SECONDS being the steady clock's reading (on Linux
// CLOCK_MONOTONIC, the clock every process shares, so another process can
// set the stamps against the moment it started the program:
// bench/window/window_probe.cpp does). Without the variable a stamp does
// nothing but look at it once. The engine keeps stamps of its own threads
// the same way (audio/shared/startup_stamps.h).
//
// For the few moments of a start: it writes and flushes the file each time.
//
// Thread safety: any thread; lines from several threads never interleave.

// Appends "STAGE SECONDS". STAGE is one word (no spaces).
void ofStartupStamp(const char* stage);
