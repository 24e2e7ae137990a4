#include "ofMainLoop.h"

#include "ofExitSequence.h"
#include "ofFramePacer.h"
#include "ofSignals.h"
#include "ofSoundPlayer.h"
#include "ofStartupStamps.h"

// Never destroyed: the exit sequence, which exit() may run after the statics
// made since the kit's start are gone, still finds it; and a window it held
// is never destroyed from a static's end, when the display may be lost.
ofMainLoop& ofGetMainLoop() {
    static auto& mainLoop = *new ofMainLoop;
    return mainLoop;
}

void ofMainLoop::setWindow(std::shared_ptr<ofAppBaseWindow> window) {
    window_ = std::move(window);
    if (window_) window_->setEscapeQuits(escapeQuits_);
}

void ofMainLoop::setEscapeQuitsApp(bool quits) {
    escapeQuits_ = quits;
    if (window_) window_->setEscapeQuits(quits);
}

void ofMainLoop::setup(std::shared_ptr<ofBaseApp> app) {
    app_ = std::move(app);
    if (!window_ || !app_) return;
    window_->bind(app_.get());
    window_->makeCurrent();
    ofEventArgs args;
    // The sound device opens once the first frame is on screen, not beside
    // it (ofSoundHoldDeviceOpening); a play() in setup() opens it at once.
    // Not on Windows: there the device takes far longer to start (WASAPI,
    // seen under Wine), and a press soon after the first frame met its start
    // (the press's first block, then a gap of one).
#ifndef _WIN32
    ofSoundHoldDeviceOpening(true);
#endif
    ofStartupStamp("setup_begin");
    app_->setup(args);
    ofStartupStamp("setup_end");
}

void ofMainLoop::loop() {
    ofFramePacer pacer(window_ ? window_->getRefreshRate() : 0);
    while (step()) {
        // A press that comes while the loop waits for the next frame is
        // handled at once, not up to a frame later: a click reaches the
        // sound within an audio block. A signal still takes effect by the
        // deadline, since every wait has one.
        pacer.waitForNextFrame([this](ofFramePacer::clock::duration left) {
            // Escape or the close control, in this pass's events or the
            // wait's: the next test comes now rather than at the deadline.
            if (window_->isCloseRequested()) return false;
            window_->waitEvents(left);
            return true;
        });
    }
}

bool ofMainLoop::step() {
    // Another thread's exit() waits for this thread to run the exit sequence.
    if (ofExitCalledElsewhere()) ofFinishExitCalledElsewhere();
    // A signal that came during setup() ends the loop here, before the
    // first pass: nothing drawn, the window never shown.
    if (int signalNumber = ofTakeTerminationSignal()) requestClose(signalNumber);
    if (closeRequested_ || !window_) return false;
    // Escape or the close control, which the window recorded as it
    // handled the event: the app's exit(), then the window goes.
    if (window_->isCloseRequested()) {
        requestClose(0);
        dropWindow();
        return false;
    }
    pass();
    return true;
}

// The first pass stamps its steps (ofStartupStamps.h): they are the end of
// the path to the first frame.
void ofMainLoop::pass() {
    const bool first = !shown_;
    ofEventArgs args;
    if (app_) app_->update(args);
    // Shown only once setup() and the first update are done, so the first
    // frame on screen is already a whole one.
    if (!shown_) {
        window_->show();
        shown_ = true;
        ofStartupStamp("first_update_shown");
    }
    window_->beginFrame();
    if (first) ofStartupStamp("first_frame_begun");
    if (app_) app_->draw(args);
    if (first) ofStartupStamp("first_draw");
    window_->endFrame();
    if (first) {
        ofStartupStamp("first_swap");
        ofSoundHoldDeviceOpening(false);
    }
    window_->pollEvents();
}

void ofMainLoop::exitApp() {
    if (!app_) return;
    ofEventArgs args;
    app_->exit(args);
}

void ofMainLoop::requestClose(int status) {
    if (window_) window_->requestClose();
    exitApp();
    closeRequested_ = true;
    status_ = status;
}

void ofMainLoop::dropWindow() {
    if (window_) window_->bind(nullptr);
    window_.reset();
}

void ofMainLoop::exit() {
    ofSoundHoldDeviceOpening(false); // a loop that ended before its first frame
    dropWindow();
    app_.reset();
}
