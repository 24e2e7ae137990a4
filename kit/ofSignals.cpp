#include "ofSignals.h"

#include <atomic>
#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

// Any thread may take the signal (the audio device's thread among them), so
// an atomic rather than a plain sig_atomic_t carries it to the main thread.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

#if defined(_WIN32)

// The C runtime knows these three; the console's own events come apart.
constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGABRT};

// The runtime puts a signal back to its default handling before calling
// the handler; the other two go back here.
void setHandling(void (*handler)(int)) {
    for (int signalNumber : terminationSignals) std::signal(signalNumber, handler);
}

// Ctrl-C, Ctrl-Break and the console window's close, logoff and shutdown,
// on a thread the system starts for the event: recorded as SIGINT, SIGBREAK
// or SIGTERM. A second event goes to the system's default handling, which
// ends the process at once. After a close, logoff or shutdown the system
// ends the process as soon as the handler returns, so the handler waits
// (the system allows a few seconds) while the loop ends in order; the
// process's exit ends the wait.
std::atomic<bool> consoleEventTaken{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
    int signalNumber = SIGTERM;
    if (event == CTRL_C_EVENT) signalNumber = SIGINT;
    if (event == CTRL_BREAK_EVENT) signalNumber = SIGBREAK;
    if (consoleEventTaken.exchange(true)) return FALSE;
    setHandling(SIG_DFL);
    pendingSignal.store(signalNumber);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

void onTerminationSignal(int signalNumber) {
    setHandling(SIG_DFL);
    consoleEventTaken.store(true);
    pendingSignal.store(signalNumber);
}

void installHandlers() {
    setHandling(onTerminationSignal);
    consoleEventTaken.store(false);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

#else

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

void setHandling(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call the signal interrupts fails rather than waits
    // on. setup() may be waiting to open a sample that never comes (a named
    // pipe without a writer), and the loop can only act on the signal once
    // setup() returns. Linux gives a signal sent to the process to its main
    // thread first while that thread takes it, so it is the main thread's
    // wait that ends.
    action.sa_flags = 0;
    for (int signalNumber : terminationSignals) sigaction(signalNumber, &action, nullptr);
}

void onTerminationSignal(int signalNumber) {
    setHandling(SIG_DFL); // sigaction is async-signal-safe
    pendingSignal.store(signalNumber);
}

void installHandlers() { setHandling(onTerminationSignal); }

#endif

} // namespace

void ofInstallTerminationHandler() { installHandlers(); }

int ofTakeTerminationSignal() { return pendingSignal.exchange(0); }
