#pragma once
// The kit's exit sequence (ofExitCallback, ofAppRunner.h) at any exit(): the
// runner's own at the loop's end, or one the application or a library
// (Xlib, when the display connection breaks) calls from anywhere, which
// runs it as a function registered with atexit.
//
// It runs once, on the main thread: called again from inside itself (an
// exit() within the sequence) it does nothing. Called on another thread, it
// asks the main thread to run it at the loop's next test and waits for that
// (ofExitWatchdogBound at most); the main thread, once done, waits for the
// process's end, which the other thread's exit() makes with its status. A
// main thread held in the window system past the bound is claimed as the
// exit watchdog claims it, and the sound system closed from the calling
// thread; one held anywhere else (a long load) is left to the process's end,
// its sound with it. An exit() from the audio thread, inside audioOut, is
// one the sound system cannot close around (its render never returns): the
// main thread's sequence then waits on it, and the process ends with the
// status asked for once the bound has passed. Two exit() calls at once end
// with the status of the one the C library finishes first.
//
// The statics the sequence uses, down to the sound engine's, are never
// destroyed, since exit() destroys those made after the kit's start before
// the sequence runs.

// Whether the sequence has begun (and perhaps ended) in this run of the kit.
// Thread safety: any thread.
bool ofExitSequenceBegun();

// Whether another thread's exit() waits for the main thread to run the
// sequence. Thread safety: any thread.
bool ofExitCalledElsewhere();

// Runs the sequence for the other thread's exit(), then waits for the
// process's end. Thread safety: main thread, from the frame loop's test.
[[noreturn]] void ofFinishExitCalledElsewhere();
