// The kit's start and its exit sequence (ofExitSequence.h).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofAppGLFWWindow.h"
#include "ofAppRunner.h"
#include "ofExitSequence.h"
#include "ofExitWatchdog.h"
#include "ofMainLoop.h"
#include "ofSignals.h"
#include "ofSoundPlayer.h"
#include "ofStandardStreams.h"

namespace {

std::atomic<bool> kitInitialized{false};
bool exitRegistered = false;
std::thread::id mainThreadId;

enum Sequence : int { notBegun, underway, finished };
std::atomic<int> sequence{notBegun};
std::atomic<bool> calledElsewhere{false};

[[noreturn]] void waitForTheEnd() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The main thread's part. The sound goes first, so that it has faded and
// closed whatever becomes of the window. The window is destroyed only where
// GLFW allows it and the display still answers: an exit() from one of the
// window's callbacks, or Xlib's on a lost display, leaves it to the
// process's end.
void runSequence() {
    int expected = notBegun;
    if (!sequence.compare_exchange_strong(expected, underway)) return;
    ofExitWatchdogStandDown();
    ofSoundShutdown();
    if (!ofInsideWindowSystem() && !ofAppGLFWWindow::displayLost()) ofGetMainLoop().exit();
    ofExitWatchdogDone();
    kitInitialized.store(false);
    sequence.store(finished);
}

bool finishedWithin(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (sequence.load() != finished) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Another thread's exit(): the main thread runs the sequence at the loop's
// next test, or, held in the window system, is claimed for it.
void runSequenceFromElsewhere() {
    calledElsewhere.store(true);
    if (finishedWithin(ofExitWatchdogBound)) return;
    if (sequence.load() == notBegun && ofExitWatchdogClaimMainThread()) ofSoundShutdown();
}

} // namespace

void ofInit() {
    if (kitInitialized.load()) return;
    mainThreadId = std::this_thread::get_id();
    sequence.store(notBegun);
    calledElsewhere.store(false);
    kitInitialized.store(true);
    ofOpenStandardStreams();
    if (!exitRegistered) {
        std::atexit(ofExitCallback);
        exitRegistered = true;
    }
    ofInstallTerminationHandler();
    ofStartExitWatchdog();
}

// The URL loader, the image library and the font engine, which a kit of this
// kind shuts down here too, do not exist in this one.
void ofExitCallback() {
    if (!kitInitialized.load()) return;
    if (std::this_thread::get_id() == mainThreadId) runSequence();
    else runSequenceFromElsewhere();
}

bool ofExitSequenceBegun() {
    return sequence.load() != notBegun;
}

bool ofExitCalledElsewhere() {
    return calledElsewhere.load();
}

void ofFinishExitCalledElsewhere() {
    runSequence();
    waitForTheEnd();
}
