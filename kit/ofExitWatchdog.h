#pragma once
// The bound on a termination signal's orderly end. The loop acts on a
// signal at its next test, but the main thread may not come back to it: a
// display server that stops answering (frozen, or hung) holds it inside a
// call to the window system or to GL (Mesa checks the drawable with the
// server at a frame's first GL call; the buffer swap waits for it too), for
// as long as the server stays so. The watchdog, a thread of its own that a
// signal wakes, then ends the program itself once kBound has passed:
// it closes the sound system (its voices fade out on a device that still
// plays) and ends the process at once with status 0.
//
// What it may do from its thread, and when: only while the main thread is
// inside a call to the window system or to GL, marked by
// ofWindowSystemCall (the window's calls, the frame's start and the kit's
// drawing functions), and
// outside the window's callbacks into the application, marked by
// ofWindowSystemCallback. There the main thread runs none of the kit's,
// the application's or the sound layer's code, and holds none of their
// state half-changed: the sound system's calls, which are made from one
// thread at a time, are then free to another thread. The watchdog claims
// the main thread there; should that call ever return, the main thread
// finds it claimed and waits, never to run on, until the watchdog has ended
// the process. The rest of the orderly end is left out, as it belongs to
// the main thread: the application's exit(), the application's and the
// window's destruction (GLFW may only be called from the main thread, and
// that thread is inside it), the functions registered with atexit. A main
// thread that comes back in time ends the program in order, as ever.

#include <chrono>

// How long the main thread has after a signal to come back from the window
// system before the watchdog ends the program: many frames, and more than
// an orderly end takes (the sound system's close takes at most 0.3 s).
inline constexpr std::chrono::milliseconds ofExitWatchdogBound{1000};

// Starts the watchdog's thread, with every signal held back from it, once
// per process; marks the kit as running, so that a signal arms it.
// Thread safety: main thread, from the kit's start.
void ofStartExitWatchdog();

// A termination signal came. Thread safety: any thread; async-signal-safe.
void ofWakeExitWatchdog();

// The exit sequence starts, wherever exit() was called: the watchdog stays
// out of it. Should the watchdog have claimed the main thread already, it is
// ending the process, and this waits for that end, never to return.
// Thread safety: main thread.
void ofExitWatchdogStandDown();

// For an exit() called on another thread while the main thread does not
// come back to the loop: claims the main thread as the watchdog does, only
// while it is inside the window system outside its callbacks, so that the
// caller may close the sound system in its place. True when claimed; the
// main thread then never runs on. Thread safety: any thread but the main one.
bool ofExitWatchdogClaimMainThread();

// The exit sequence has closed the sound system: nothing is left for the
// watchdog to do until the kit runs again. Thread safety: main thread.
void ofExitWatchdogDone();

// Whether the main thread is inside a call to the window system, in one of
// its callbacks included: the window may not be destroyed from there.
// Thread safety: main thread only.
bool ofInsideWindowSystem();

// Marks the main thread's stay inside one call to the window system. Only
// the outermost of nested marks counts. Thread safety: main thread only.
class ofWindowSystemCall {
public:
    ofWindowSystemCall();
    ~ofWindowSystemCall();
    ofWindowSystemCall(const ofWindowSystemCall&) = delete;
    ofWindowSystemCall& operator=(const ofWindowSystemCall&) = delete;

private:
    bool entered_;
};

// Marks a callback from the window system into the kit and the
// application, inside an ofWindowSystemCall: the watchdog may not claim the
// main thread there. Thread safety: main thread only.
class ofWindowSystemCallback {
public:
    ofWindowSystemCallback();
    ~ofWindowSystemCallback();
    ofWindowSystemCallback(const ofWindowSystemCallback&) = delete;
    ofWindowSystemCallback& operator=(const ofWindowSystemCallback&) = delete;

private:
    bool left_;
};
