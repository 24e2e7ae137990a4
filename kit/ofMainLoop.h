#pragma once
// The frame loop: it holds the window and the application, runs the passes
// and keeps the loop's own close flag with its exit status. It reads the
// window's close flag (Escape, the close control) at each test; the window
// never calls it.
//
// Thread safety: main thread only. A termination signal reaches it through
// ofTakeTerminationSignal, never by a call from the signal's thread.
#include <memory>
#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

class ofMainLoop {
public:
    void setWindow(std::shared_ptr<ofAppBaseWindow> window);
    ofAppBaseWindow* getWindow() const { return window_.get(); }

    // Binds the app to the window,
    // makes the context current and calls setup(). The sound device's first
    // opening is held from here until the first pass has swapped its frame
    // (ofSoundHoldDeviceOpening; not on Windows, where it opens in setup()), or
    // until exit() when no pass comes.
    void setup(std::shared_ptr<ofBaseApp> app);
    // Passes until a close is requested or the window is gone, paced to
    // the screen's frames. A close that the window's events ask for ends
    // the wait for the next frame: it is acted on as soon as it is seen,
    // at the next frame's start at the latest.
    void loop();
    // One turn of the loop, unpaced: false once a close was requested or
    // the window is gone (nothing drawn then), else one pass. For a host
    // that calls it once per frame of its own (a browser page).
    bool step();
    // Unbinds the app and drops the loop's references to window and app.
    // Safe to repeat: a second call finds nothing to release.
    void exit();

    // Signals, and the window's own close flag once the loop reads it: the
    // window's flag, the app's exit(), the loop's flag.
    void requestClose(int status);
    int getStatus() const { return status_; }

    // Whether Escape ends the loop (the window's close request); it does
    // unless turned off, for this window and any set later.
    void setEscapeQuitsApp(bool quits);

private:
    void pass();
    void exitApp();
    void dropWindow();

    std::shared_ptr<ofAppBaseWindow> window_;
    std::shared_ptr<ofBaseApp> app_;
    bool closeRequested_ = false;
    int status_ = 0;
    bool shown_ = false;
    bool escapeQuits_ = true;
};

// The process's one loop.
ofMainLoop& ofGetMainLoop();
