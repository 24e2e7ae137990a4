#include "ofExitWatchdog.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "ofSoundPlayer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Where the main thread is, as far as the watchdog needs to know. The
// watchdog makes one move, from insideWindowSystem to claimed; the main
// thread makes every other, and never leaves claimed. Each move is a
// compare-and-swap, so the two never both think they hold the main thread.
enum MainThread : int {
    kitStopped,         // no kit running (not started, or its exit sequence done)
    running,            // the kit's, the application's or the sound layer's code
    insideWindowSystem, // inside a call to the window system, not in a callback
    claimed,            // the watchdog's: the main thread waits for the end
    exiting,            // in the exit sequence, wherever exit() was called
};
std::atomic<int> mainThread{kitStopped};

// The main thread's window system calls, callbacks included; main thread only.
int windowSystemDepth = 0;

// Sequentially consistent both ways: what the main thread did before it
// entered the window system is seen by a watchdog that claimed it there.
bool enterWindowSystem() {
    int expected = running;
    return mainThread.compare_exchange_strong(expected, insideWindowSystem);
}

// The main thread, claimed: the watchdog is closing the sound system and
// ends the process right after.
[[noreturn]] void waitForTheEnd() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool leaveWindowSystem() {
    int expected = insideWindowSystem;
    if (mainThread.compare_exchange_strong(expected, running)) return true;
    if (expected == claimed) waitForTheEnd();
    return false;
}

// ---- The wake-up: each system's way to be woken from a signal handler ------

#if defined(_WIN32)

// The runtime's signal handlers and the console's event handler run on
// ordinary threads, where setting an event is allowed.
HANDLE wakeEvent = nullptr;

bool makeWake() {
    wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return wakeEvent != nullptr;
}
void postWake() {
    if (wakeEvent) SetEvent(wakeEvent);
}
void awaitWake() {
    WaitForSingleObject(wakeEvent, INFINITE);
}
void forgetWakes() {
    ResetEvent(wakeEvent);
}
void startHeld(void (*body)()) {
    std::thread(body).detach();
}

#else

// A pipe, since write() is async-signal-safe; its ends are kept from the
// programs this one may start, and a full pipe never blocks the handler.
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

bool makeWake() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    for (int end : ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, O_NONBLOCK);
    }
    wakeRead = ends[0];
    wakeWrite.store(ends[1]);
    return true;
}
void postWake() {
    const int end = wakeWrite.load();
    const char byte = 1;
    if (end >= 0 && write(end, &byte, 1) != 1) {
        // The pipe is full: the watchdog has a wake-up waiting already.
    }
}
void forgetWakes() {
    char bytes[64];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}
void awaitWake() {
    struct pollfd wake = {wakeRead, POLLIN, 0};
    while (poll(&wake, 1, -1) != 1) {
    }
    forgetWakes();
}
// Every signal held back from the watchdog: the termination signals are
// the main thread's, whose waits they must interrupt.
void startHeld(void (*body)()) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread(body).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

#endif

// ---- The watchdog ----------------------------------------------------------

// Claims the main thread where it may, and only there; gives up when the
// kit's exit sequence got as far as closing the sound system itself.
void endUnlessTheMainThreadComesBack() {
    for (;;) {
        int expected = insideWindowSystem;
        if (mainThread.compare_exchange_strong(expected, claimed)) {
            // The sound layer's exit hook, as the exit sequence calls it;
            // its close is bounded, a frozen sound server included.
            ofSoundShutdown();
            // At once: no atexit function or destructor may run, since the
            // main thread is still inside the window system.
            std::_Exit(0);
        }
        if (expected == kitStopped || expected == exiting) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void watch() {
    for (;;) {
        awaitWake();
        if (const int now = mainThread.load(); now == kitStopped || now == exiting) continue;
        std::this_thread::sleep_for(ofExitWatchdogBound);
        endUnlessTheMainThreadComesBack();
        // A later signal of the same run found the watchdog busy; a later
        // run of the kit starts afresh.
        forgetWakes();
    }
}

bool watchdogStarted = false;

// A page gets no termination signal, and the browser build has no threads.
#if defined(__EMSCRIPTEN__)
constexpr bool watchdogRuns = false;
#else
constexpr bool watchdogRuns = true;
#endif

} // namespace

void ofStartExitWatchdog() {
    mainThread.store(running);
    if (!watchdogRuns || watchdogStarted) return;
    if (!makeWake()) return; // then a frozen display holds a signal up, as before
    startHeld(watch);
    watchdogStarted = true;
}

void ofWakeExitWatchdog() {
    postWake();
}

void ofExitWatchdogStandDown() {
    int seen = mainThread.load();
    while (seen == running || seen == insideWindowSystem)
        if (mainThread.compare_exchange_weak(seen, exiting)) return;
    if (seen == claimed) waitForTheEnd();
}

bool ofExitWatchdogClaimMainThread() {
    int expected = insideWindowSystem;
    return mainThread.compare_exchange_strong(expected, claimed);
}

void ofExitWatchdogDone() {
    int expected = exiting;
    if (mainThread.compare_exchange_strong(expected, kitStopped)) return;
    expected = running;
    mainThread.compare_exchange_strong(expected, kitStopped);
}

bool ofInsideWindowSystem() {
    return windowSystemDepth > 0;
}

ofWindowSystemCall::ofWindowSystemCall() : entered_(enterWindowSystem()) {
    ++windowSystemDepth;
}

ofWindowSystemCall::~ofWindowSystemCall() {
    --windowSystemDepth;
    if (entered_) leaveWindowSystem();
}

ofWindowSystemCallback::ofWindowSystemCallback() : left_(leaveWindowSystem()) {}

ofWindowSystemCallback::~ofWindowSystemCallback() {
    if (left_) enterWindowSystem();
}
