#pragma once
// What the frame loop needs from a window. The one implementation that the
// program runs on is ofAppGLFWWindow; tests of the loop put their own here.
#include <chrono>

#include "ofBaseApp.h"

enum ofWindowMode {
    OF_WINDOW = 0,
    OF_FULLSCREEN = 1,
};

// The kit's own reactions to window events, called after the application's
// handler for the same event.
class ofWindowKitHandlers {
public:
    virtual ~ofWindowKitHandlers() = default;
    virtual void kitKeyPressed(int key) = 0;
    // The close control, or the application menu's Quit on every window.
    virtual void kitCloseControl() = 0;
};

// Thread safety: a window and everything it reports belong to the main
// thread; no member may be called from another thread.
class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    // Events go to the app's event forms, then to the kit; nullptrs unbind.
    virtual void bind(ofBaseApp* app, ofWindowKitHandlers* kit) = 0;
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

    // The window's own close flag, set by Escape and by the close control.
    bool isCloseRequested() const { return closeRequested_; }
    void requestClose() { closeRequested_ = true; }

private:
    bool closeRequested_ = false;
};
