#pragma once
// What the frame loop needs from a window. The one implementation that the
// program runs on is ofAppGLFWWindow; tests of the loop put their own here.
#include <chrono>

#include "ofBaseApp.h"

enum ofWindowMode {
    OF_WINDOW = 0,
    OF_FULLSCREEN = 1,
};

// A window only reports: its events go to the application, and Escape and
// the close control set its own close flag, which the loop that drives it
// reads at its next test. It never calls the loop.
//
// Thread safety: a window and everything it reports belong to the main
// thread; no member may be called from another thread.
class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    // Events go to the app's event forms; nullptr unbinds.
    virtual void bind(ofBaseApp* app) = 0;
    virtual void makeCurrent() = 0;
    virtual void show() = 0;
    // Clears and sets up the screen for drawing over the current size.
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void pollEvents() = 0;
    // Handles the events that come within timeout, returning after the
    // first of them, or when the timeout is over when none comes.
    virtual void waitEvents(std::chrono::nanoseconds timeout) = 0;

    // The drawable area in pixels, followed through every resize as its
    // event arrives, so a press after a resize sees the new size.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // 0 when the display does not say.
    virtual double getRefreshRate() const = 0;

    // The window's own close flag, set by Escape and by the close control
    // (on macOS the application menu's Quit too, on every window).
    bool isCloseRequested() const { return closeRequested_; }
    void requestClose() { closeRequested_ = true; }

    // Whether Escape sets the close flag; it does unless turned off.
    void setEscapeQuits(bool quits) { escapeQuits_ = quits; }

protected:
    // A key press as every window hands it on: to the application first,
    // whose keyPressed sees Escape too, then Escape is the close request.
    void reportKeyPressed(ofBaseApp* app, ofKeyEventArgs& args) {
        if (app) app->keyPressed(args);
        if (args.key == escapeKey && escapeQuits_) requestClose();
    }

private:
    static constexpr int escapeKey = 27;
    bool closeRequested_ = false;
    bool escapeQuits_ = true;
};
