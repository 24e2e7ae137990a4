#include "ofSignals.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

// Any thread may take the signal (the audio device's thread among them), so
// an atomic rather than a plain sig_atomic_t carries it to the main thread.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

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

} // namespace

void ofInstallTerminationHandler() { setHandling(onTerminationSignal); }

int ofTakeTerminationSignal() { return pendingSignal.exchange(0); }
