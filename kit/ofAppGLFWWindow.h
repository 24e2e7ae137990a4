#pragma once
// The window on GLFW: the only file that knows the platform's window system.
#include <memory>
#include "ofAppBaseWindow.h"

struct GLFWwindow;

class ofAppGLFWWindow : public ofAppBaseWindow {
public:
    // Starts GLFW and creates the window, hidden, with a 2.1 context made
    // current and vertical sync on. nullptr, after logging one line that
    // says what failed and GLFW's reason, on failure. Its drawable is kept
    // within the context's largest viewport (GL_MAX_VIEWPORT_DIMS), at
    // creation and through every resize.
    // Thread safety: main thread only, as GLFW requires; one window at a time.
    static std::unique_ptr<ofAppGLFWWindow> create(int width, int height, ofWindowMode mode);
    ~ofAppGLFWWindow() override;

    // Whether the connection to the display server broke. Then no call of
    // the window system returns: Xlib's handler of the break, the kit's own
    // here, logs one line and ends the process with exit(1), whose exit
    // sequence leaves the window alone. Thread safety: any thread.
    static bool displayLost();

    void bind(ofBaseApp* app, ofWindowKitHandlers* kit) override;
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
    void onKey(int key, int action, int mods);
    void onFramebufferResized();
    ofMouseEventArgs mouseAtCursor() const;

    GLFWwindow* window_;
    int pixelScale_ = 1;
    int width_ = 0;
    int height_ = 0;
    // GL_MAX_VIEWPORT_DIMS, in pixels; 0 when the context did not say.
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    float cursorX_ = 0;
    float cursorY_ = 0;
    int buttonsHeld_ = 0;
    int lastButton_ = 0;
    ofBaseApp* app_ = nullptr;
    ofWindowKitHandlers* kit_ = nullptr;
};

// The kit's key code for a GLFW key: ASCII for what has one (27 for Escape,
// letters in lower case unless shifted), otherwise GLFW's code above 255.
// Thread safety: any thread.
int ofKeyFromGlfw(int glfwKey, int glfwMods);
