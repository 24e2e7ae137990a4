#include "ofSignals.h"

#include "ofExitWatchdog.h"
#include "ofSoundPlayer.h"

#include <atomic>
#include <csignal>
#include <iterator>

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

// A signal that the program was started with set to be ignored stays
// ignored: nohup ignores SIGHUP so that a program outlives its terminal,
// and a shell without job control starts a background command with SIGINT
// and SIGQUIT ignored, so that the terminal's keys reach only what runs in
// the foreground. Those are the starter's choice, not ours to undo; the
// rest end the loop in order. Set at installation, before the handler can
// run, and only read by it.
constexpr int kMaxSignals = 5;
bool ours[kMaxSignals] = {};

#if defined(_WIN32)

// The C runtime knows these three; the console's own events come apart.
constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGABRT};
static_assert(std::size(terminationSignals) <= kMaxSignals);

// The runtime puts a signal back to its default handling before calling
// the handler; the other two go back here.
void setHandling(void (*handler)(int)) {
    for (int i = 0; i < int(std::size(terminationSignals)); ++i)
        if (ours[i]) std::signal(terminationSignals[i], handler);
}

// The runtime's own handling is never inherited, so these start at their
// defaults; the console's Ctrl-C can be: a program started in a new process
// group, or by one that ignored it, has it disabled, and the system then
// gives it to no handler at all, ours included.
void takeUnignored(void (*handler)(int)) {
    for (int i = 0; i < int(std::size(terminationSignals)); ++i) {
        ours[i] = std::signal(terminationSignals[i], handler) != SIG_IGN;
        if (!ours[i]) std::signal(terminationSignals[i], SIG_IGN);
    }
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
    ofSoundCancelLoads();
    ofWakeExitWatchdog();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

void onTerminationSignal(int signalNumber) {
    setHandling(SIG_DFL);
    consoleEventTaken.store(true);
    pendingSignal.store(signalNumber);
    ofSoundCancelLoads();
    ofWakeExitWatchdog();
}

void installHandlers() {
    takeUnignored(onTerminationSignal);
    consoleEventTaken.store(false);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

#else

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};
static_assert(std::size(terminationSignals) <= kMaxSignals);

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
    for (int i = 0; i < int(std::size(terminationSignals)); ++i)
        if (ours[i]) sigaction(terminationSignals[i], &action, nullptr);
}

// Asked afresh at every installation: the kit never ignores a signal itself,
// so one ignored now was ignored by whoever started the program.
void takeUnignored(void (*handler)(int)) {
    for (int i = 0; i < int(std::size(terminationSignals)); ++i) {
        struct sigaction current = {};
        sigaction(terminationSignals[i], nullptr, &current);
        ours[i] = current.sa_handler != SIG_IGN;
    }
    setHandling(handler);
}

void onTerminationSignal(int signalNumber) {
    setHandling(SIG_DFL); // sigaction is async-signal-safe
    pendingSignal.store(signalNumber);
    ofSoundCancelLoads(); // a lock-free store
    ofWakeExitWatchdog(); // and a write
}

void installHandlers() {
    takeUnignored(onTerminationSignal);
}

#endif

} // namespace

void ofInstallTerminationHandler() {
    ofSoundAllowLoads();
    installHandlers();
}

int ofTakeTerminationSignal() {
    return pendingSignal.exchange(0);
}
