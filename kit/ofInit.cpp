// The kit's start and its exit sequence.
#include <cstdlib>
#include "ofAppRunner.h"
#include "ofExitWatchdog.h"
#include "ofMainLoop.h"
#include "ofSignals.h"
#include "ofSoundPlayer.h"
#include "ofStandardStreams.h"

namespace {
bool kitInitialized = false;
bool exitRegistered = false;
} // namespace

void ofInit() {
    if (kitInitialized) return;
    kitInitialized = true;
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
    if (!kitInitialized) return;
    ofGetMainLoop().exit();
    ofSoundShutdown();
    ofExitWatchdogDone();
    kitInitialized = false;
}
