#pragma once
// The window on GLFW: the only file that knows the platform's window system.
//
// Its size, the cursor and touches are in logical pixels, drawing too; the
// drawable holds the screen's scale times as many (ofWindowScreen.h). The
// size asked for is logical, as GLFW's convention for a window that knows
// its scale is: on a screen scaled 2 a window asked for at 1024 x 768 is
// 2048 x 1536 device pixels (on macOS 1024 x 768 points, on X11 and Windows
// GLFW scales it to the monitor), and the application draws, and hears
// presses, in 1024 x 768. A change of scale (a move to another screen)
// takes effect at once; the application hears of it through windowResized
// only when the logical size changes.
//
// Touches: GLFW 3.3 has no touch events, so on a desktop a touch screen's
// touches come as the window system's emulated mouse and the touch handlers
// are not called. In a page every finger reaches touchDown, touchMoved and
// touchUp (touchCancelled when the browser takes it) with its id, and the
// first finger down, while no button is held, is the mouse as well:
// mousePressed, mouseDragged and mouseReleased, the left button.
// touchDoubleTap is never called.
#include <memory>
#include "ofAppBaseWindow.h"
#include "ofWindowScreen.h"

struct GLFWwindow;

class ofAppGLFWWindow : public ofAppBaseWindow, private ofWindowScreenInput {
public:
    // Starts GLFW and creates the window, hidden, with a 2.1 context made
    // current and vertical sync on. nullptr, after logging one line that
    // says what failed and GLFW's reason, on failure. Its drawable is kept
    // within the context's largest viewport (GL_MAX_VIEWPORT_DIMS), at
    // creation and through every resize.
    // Thread safety: main thread only, as GLFW requires; one window at a time.
    static std::unique_ptr<ofAppGLFWWindow> create(int width, int height, ofWindowMode mode);
    // Starts GLFW ahead of the kit's threads: ofSetupOpenGL calls it before
    // ofInit starts the exit watchdog's. While any other thread of the
    // process is alive, libX11's reading of the locale's compose table at
    // GLFW's start takes the stdio lock for every character it reads,
    // about 5 ms more here (AMD EPYC Zen 5, Xvfb). Silent: a failure is left
    // to create(), which starts GLFW again and says why. A termination
    // signal meanwhile ends the process by its default action, as one
    // before the kit's start does, since the kit's handlers are not yet
    // installed (nothing of the kit's needs an orderly end yet).
    // Thread safety: main thread only, before any thread of the kit's.
    static void startWindowSystem();
    ~ofAppGLFWWindow() override;

    // Whether the connection to the display server broke. Then no call of
    // the window system returns: Xlib's handler of the break, the kit's own
    // here, logs one line and ends the process with exit(1), whose exit
    // sequence leaves the window alone. Thread safety: any thread.
    static bool displayLost();

    void bind(ofBaseApp* app) override;
    void makeCurrent() override;
    void show() override;
    void beginFrame() override;
    void endFrame() override;
    void pollEvents() override;
    void waitEvents(std::chrono::nanoseconds timeout) override;
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    double getRefreshRate() const override;

private:
    explicit ofAppGLFWWindow(GLFWwindow* window);
    static ofAppGLFWWindow* of(GLFWwindow* window);
    void limitToViewport();
    bool readSizeWithinLimits();
    void installCallbacks();
    void storeCursor(double x, double y);
    void onCursor(double x, double y);
    void onButton(int button, int action);
    void mouseButton(int kitButton, bool pressed);
    void onKey(int key, int action, int mods);
    void onFramebufferResized();
    void screenTouch(ofTouchPhase phase, int id, float x, float y) override;
    void screenScaleChanged() override;
    void touchAsMouse(ofTouchPhase phase, int id, float x, float y);
    ofMouseEventArgs mouseAtCursor() const;

    GLFWwindow* window_;
    // Logical size, the drawable's in device pixels, and logical pixels per
    // unit of GLFW's window coordinates (the cursor's).
    int width_ = 0;
    int height_ = 0;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    double cursorScale_ = 1;
    // The finger that is the mouse, -1 when none is.
    int mouseFinger_ = -1;
    // GL_MAX_VIEWPORT_DIMS, in pixels; 0 when the context did not say.
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    float cursorX_ = 0;
    float cursorY_ = 0;
    int buttonsHeld_ = 0;
    int lastButton_ = 0;
    ofBaseApp* app_ = nullptr;
};

// The kit's key code for a GLFW key: ASCII for what has one (27 for Escape,
// letters in lower case unless shifted), otherwise GLFW's code above 255.
// Thread safety: any thread.
int ofKeyFromGlfw(int glfwKey, int glfwMods);
