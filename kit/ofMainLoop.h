#pragma once
// The frame loop: it holds the window and the application, runs the passes
// and keeps the loop's own close flag with its exit status.
//
// Thread safety: main thread only. A termination signal reaches it through
// ofTakeTerminationSignal, never by a call from the signal's thread.
#include <memory>
#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

class ofMainLoop : public ofWindowKitHandlers {
public:
    void setWindow(std::shared_ptr<ofAppBaseWindow> window);
    ofAppBaseWindow* getWindow() const { return window_.get(); }

    // Binds the app to the window (ahead of the kit's own key handler),
    // makes the context current and calls setup(). The sound device's first
    // opening is held from here until the first pass has swapped its frame
    // (ofSoundHoldDeviceOpening), or until exit() when no pass comes.
    void setup(std::shared_ptr<ofBaseApp> app);
    // Passes until a close is requested or the window is gone, paced to
    // the screen's frames.
    void loop();
    // One turn of the loop, unpaced: false once a close was requested or
    // the window is gone (nothing drawn then), else one pass. For a host
    // that calls it once per frame of its own (a browser page).
    bool step();
    // Unbinds the app and drops the loop's references to window and app.
    // Safe to repeat: a second call finds nothing to release.
    void exit();

    // Escape and signals: the window's flag, the app's exit(), the loop's flag.
    void requestClose(int status);
    int getStatus() const { return status_; }

    void kitKeyPressed(int key) override;
    void kitCloseControl() override;

private:
    void pass();
    void exitApp();

    std::shared_ptr<ofAppBaseWindow> window_;
    std::shared_ptr<ofBaseApp> app_;
    bool closeRequested_ = false;
    int status_ = 0;
    bool shown_ = false;
};

// The process's one loop.
ofMainLoop& ofGetMainLoop();
