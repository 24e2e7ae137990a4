#include "ofAppGLFWWindow.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include "ofExitSequence.h"
#include "ofExitWatchdog.h"
#include "ofGLRenderer.h"
#include "ofLog.h"
#include "ofStartupStamps.h"
#ifdef _WIN32
#include <windows.h>
#elif !defined(__APPLE__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define OF_WINDOW_ON_XLIB 1
#endif

namespace {

// While the window is being created GLFW's first complaint is kept, so that
// a failure makes one line that says both what failed and why.
bool creatingWindow = false;
int creationErrorCode = 0;
std::string creationError;

void logGlfwError(int code, const char* description) {
    ofWindowSystemCallback inKit;
    if (!creatingWindow) {
        ofLogError("ofAppGLFWWindow") << "GLFW error " << code << ": " << description;
    } else if (creationError.empty()) {
        creationErrorCode = code;
        creationError = description;
    }
}

std::nullptr_t failCreation(const char* what) {
    creatingWindow = false;
    ofLogError("ofAppGLFWWindow") << what << (creationError.empty() ? "" : ": ") << creationError;
    return nullptr;
}

// A complaint on the way to a window that GLFW did create still gets its line.
void endCreation() {
    creatingWindow = false;
    if (!creationError.empty()) logGlfwError(creationErrorCode, creationError.c_str());
}

std::atomic<bool> displayConnectionLost{false};

#ifdef OF_WINDOW_ON_XLIB
// Xlib's own handler of a broken connection prints "X connection to :N
// broken" and calls exit(1) from inside the Xlib call, where the frame loop
// never gets the thread back. The kit's says so in its log's form and
// ends the same way, its exit sequence knowing that the window is beyond
// reach. Within the sequence already (the display went as it destroyed the
// window, after the sound), a second exit() would be undefined: the process
// ends at once instead. Never returns, as Xlib requires of it.
int onDisplayConnectionLost(void*) {
    if (!displayConnectionLost.exchange(true)) ofLogError("ofAppGLFWWindow") << "the display connection was lost";
    if (ofExitSequenceBegun()) std::_Exit(1);
    std::exit(1);
}

// Xlib as GLFW loaded it; nothing where GLFW runs on another window system.
void handleDisplayConnectionLoss() {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(void*);
    if (auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler")))
        setHandler(onDisplayConnectionLost);
    dlclose(xlib);
}
#else
void handleDisplayConnectionLoss() {}
#endif

#ifdef _WIN32
// GLFW loads the game controller library (XInput) at its start and frees it
// at its end. Wine's XInput polls its devices on a thread of its own that
// can still be running when the library goes: it then runs code that is no
// longer mapped, and the program ends with a page fault after a clean exit.
// Pinned, the library stays until the process ends and takes the thread
// with it; on Windows it is a system library that costs nothing to keep.
void keepGameControllerLibraryLoaded() {
    for (const wchar_t* name :
         {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll", L"xinput1_1.dll"}) {
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module)) return;
    }
}
#else
void keepGameControllerLibraryLoaded() {}
#endif

// The kit numbers the middle button 1 and the right one 2.
int ofButtonFromGlfw(int button) {
    if (button == GLFW_MOUSE_BUTTON_RIGHT) return 2;
    if (button == GLFW_MOUSE_BUTTON_MIDDLE) return 1;
    return button;
}

} // namespace

int ofKeyFromGlfw(int glfwKey, int glfwMods) {
    switch (glfwKey) {
    case GLFW_KEY_ESCAPE: return 27;
    case GLFW_KEY_ENTER: return 13;
    case GLFW_KEY_TAB: return 9;
    case GLFW_KEY_BACKSPACE: return 8;
    case GLFW_KEY_DELETE: return 127;
    default: break;
    }
    bool shifted = (glfwMods & GLFW_MOD_SHIFT) != 0;
    if (glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z && !shifted) return glfwKey - 'A' + 'a';
    return glfwKey;
}

// Every call into GLFW that may wait on the display server is marked as
// such (ofExitWatchdog.h), and so is each of its callbacks into the kit.
std::unique_ptr<ofAppGLFWWindow> ofAppGLFWWindow::create(int width, int height, ofWindowMode mode) {
    ofWindowSystemCall inWindowSystem;
    creatingWindow = true;
    creationError.clear();
    glfwSetErrorCallback(logGlfwError);
    if (!glfwInit()) return failCreation("could not start GLFW"); // at once when started already
    handleDisplayConnectionLoss();
    keepGameControllerLibraryLoaded();
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    ofPrepareWindowForScreen();
    GLFWmonitor* monitor = mode == OF_FULLSCREEN ? glfwGetPrimaryMonitor() : nullptr;
    ofStartupStamp("window_asked");
    GLFWwindow* handle = glfwCreateWindow(width, height, "", monitor, nullptr);
    if (!handle) {
        glfwTerminate();
        return failCreation("could not create the window with an OpenGL 2.1 context");
    }
    endCreation();
    ofStartupStamp("window_created");
    std::unique_ptr<ofAppGLFWWindow> window(new ofAppGLFWWindow(handle));
    glfwMakeContextCurrent(handle);
    ofStartupStamp("context_current");
    ofAttachWindowToScreen(handle, width, height, window.get());
    window->readSizeWithinLimits();
    window->limitToViewport();
    window->readSizeWithinLimits();
    window->installCallbacks();
    return window;
}

void ofAppGLFWWindow::startWindowSystem() {
    glfwSetErrorCallback(nullptr);
    glfwInit();
    ofStartupStamp("glfw_init");
}

ofAppGLFWWindow::ofAppGLFWWindow(GLFWwindow* window) : window_(window) {
    glfwSetWindowUserPointer(window_, this);
}

ofAppGLFWWindow::~ofAppGLFWWindow() {
    ofWindowSystemCall inWindowSystem;
    glfwDestroyWindow(window_);
    // One window per process: its end is GLFW's end.
    glfwTerminate();
}

bool ofAppGLFWWindow::displayLost() {
    return displayConnectionLost.load();
}

ofAppGLFWWindow* ofAppGLFWWindow::of(GLFWwindow* window) {
    return static_cast<ofAppGLFWWindow*>(glfwGetWindowUserPointer(window));
}

void ofAppGLFWWindow::bind(ofBaseApp* app) {
    app_ = app;
}

void ofAppGLFWWindow::makeCurrent() {
    ofWindowSystemCall inWindowSystem;
    glfwMakeContextCurrent(window_);
}

void ofAppGLFWWindow::show() {
    ofWindowSystemCall inWindowSystem;
    glfwShowWindow(window_);
}

// The drawable is kept within the largest viewport the context can handle:
// Mesa's software rasteriser crashes in the buffer swap of a larger one
// (32767 x 32767, where it handles 16384). A window manager keeps a user's
// resizing within the limits; without one, another client may resize the
// window past them, and the window is then shrunk back as soon as its
// resize is reported, which is before the next frame is drawn unless the
// resize lands in the instant between the event processing and that
// frame's first drawing. The drawing and the application see no more than
// the limits meanwhile. The limits are in device pixels, GLFW's in its
// window units.
void ofAppGLFWWindow::limitToViewport() {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    if (dims[0] <= 0 || dims[1] <= 0) return; // no answer: nothing to keep within
    maxWidth_ = dims[0];
    maxHeight_ = dims[1];
    int unitsWide = 0, unitsHigh = 0;
    glfwGetWindowSize(window_, &unitsWide, &unitsHigh);
    double perUnitX = unitsWide > 0 && pixelsWide_ > 0 ? double(pixelsWide_) / unitsWide : 1;
    double perUnitY = unitsHigh > 0 && pixelsHigh_ > 0 ? double(pixelsHigh_) / unitsHigh : 1;
    glfwSetWindowSizeLimits(window_, GLFW_DONT_CARE, GLFW_DONT_CARE, int(maxWidth_ / perUnitX),
                            int(maxHeight_ / perUnitY));
}

// The sizes now: the drawable's, the logical one at the screen's scale, and
// the cursor's units. True when the drawable was past the limits, and the
// window has been asked to shrink.
bool ofAppGLFWWindow::readSizeWithinLimits() {
    int unitsWide = 0, unitsHigh = 0;
    glfwGetWindowSize(window_, &unitsWide, &unitsHigh);
    glfwGetFramebufferSize(window_, &pixelsWide_, &pixelsHigh_);
    const double scale = ofWindowScreenScale(window_);
    const double perUnit = unitsWide > 0 && pixelsWide_ > 0 ? double(pixelsWide_) / unitsWide : 1;
    cursorScale_ = perUnit / scale;
    width_ = static_cast<int>(std::lround(pixelsWide_ / scale));
    height_ = static_cast<int>(std::lround(pixelsHigh_ / scale));
    if ((maxWidth_ <= 0 || pixelsWide_ <= maxWidth_) && (maxHeight_ <= 0 || pixelsHigh_ <= maxHeight_)) return false;
    const int limitedWide = std::min(pixelsWide_, maxWidth_), limitedHigh = std::min(pixelsHigh_, maxHeight_);
    width_ = static_cast<int>(std::lround(limitedWide / scale));
    height_ = static_cast<int>(std::lround(limitedHigh / scale));
    glfwSetWindowSize(window_, int(limitedWide / perUnit), int(limitedHigh / perUnit));
    pixelsWide_ = limitedWide;
    pixelsHigh_ = limitedHigh;
    return true;
}

// The size is not asked for here: on X11 that is a round trip to the server
// every frame, and the resize callback keeps it current already. GL asks,
// though: Mesa's first call after a swap checks the drawable's size with
// the server, and that is where a frozen display server holds the main
// thread, or else in the swap itself.
void ofAppGLFWWindow::beginFrame() {
    ofWindowSystemCall inWindowSystem;
    ofGetGLRenderer().startFrame(width_, height_, pixelsWide_, pixelsHigh_);
}

void ofAppGLFWWindow::endFrame() {
    ofWindowSystemCall inWindowSystem;
    glfwSwapBuffers(window_);
}

// Polled, never waited on: a termination signal must be seen at the next
// pass even when no window event comes.
void ofAppGLFWWindow::pollEvents() {
    ofWindowSystemCall inWindowSystem;
    glfwPollEvents();
}

void ofAppGLFWWindow::waitEvents(std::chrono::nanoseconds timeout) {
    ofWindowSystemCall inWindowSystem;
    glfwWaitEventsTimeout(std::chrono::duration<double>(timeout).count());
}

double ofAppGLFWWindow::getRefreshRate() const {
    ofWindowSystemCall inWindowSystem;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode ? mode->refreshRate : 0;
}

ofMouseEventArgs ofAppGLFWWindow::mouseAtCursor() const {
    ofMouseEventArgs mouse;
    mouse.x = cursorX_;
    mouse.y = cursorY_;
    mouse.button = lastButton_;
    return mouse;
}

void ofAppGLFWWindow::storeCursor(double x, double y) {
    // Whole logical pixels, as the drawing uses them.
    cursorX_ = static_cast<float>(std::floor(x * cursorScale_));
    cursorY_ = static_cast<float>(std::floor(y * cursorScale_));
}

void ofAppGLFWWindow::onCursor(double x, double y) {
    storeCursor(x, y);
    if (!app_) return;
    ofMouseEventArgs mouse = mouseAtCursor();
    if (buttonsHeld_ > 0) app_->mouseDragged(mouse);
    else app_->mouseMoved(mouse);
}

// A press carries the cursor's position, asked of the window as the button
// event arrives: the position kept from motion reports can be stale, since
// GLFW's X11 code drops a motion to the point where it last put the cursor,
// which is (0, 0) until it moves it, so a move to the corner is never
// reported.
void ofAppGLFWWindow::onButton(int button, int action) {
    double x = 0, y = 0;
    {
        ofWindowSystemCall inWindowSystem;
        glfwGetCursorPos(window_, &x, &y);
    }
    storeCursor(x, y);
    mouseButton(ofButtonFromGlfw(button), action == GLFW_PRESS);
}

// At the cursor as stored.
void ofAppGLFWWindow::mouseButton(int kitButton, bool pressed) {
    lastButton_ = kitButton;
    if (pressed) ++buttonsHeld_;
    else if (buttonsHeld_ > 0) --buttonsHeld_;
    if (!app_) return;
    ofMouseEventArgs mouse = mouseAtCursor();
    if (pressed) app_->mousePressed(mouse);
    else app_->mouseReleased(mouse);
}

// Called from the browser's touch event itself, so a finger's press is
// heard as soon as a mouse's.
void ofAppGLFWWindow::screenTouch(ofTouchPhase phase, int id, float x, float y) {
    ofWindowSystemCallback inKit;
    ofTouchEventArgs touch;
    touch.x = std::floor(x);
    touch.y = std::floor(y);
    touch.id = id;
    if (app_) {
        switch (phase) {
        case ofTouchPhase::down: app_->touchDown(touch); break;
        case ofTouchPhase::moved: app_->touchMoved(touch); break;
        case ofTouchPhase::up: app_->touchUp(touch); break;
        case ofTouchPhase::cancelled: app_->touchCancelled(touch); break;
        }
    }
    touchAsMouse(phase, id, touch.x, touch.y);
}

void ofAppGLFWWindow::touchAsMouse(ofTouchPhase phase, int id, float x, float y) {
    if (phase == ofTouchPhase::down) {
        if (mouseFinger_ >= 0 || buttonsHeld_ > 0) return;
        mouseFinger_ = id;
    } else if (id != mouseFinger_) {
        return;
    }
    cursorX_ = x;
    cursorY_ = y;
    if (phase == ofTouchPhase::moved) {
        ofMouseEventArgs mouse = mouseAtCursor();
        if (app_) app_->mouseDragged(mouse);
        return;
    }
    if (phase != ofTouchPhase::down) mouseFinger_ = -1;
    mouseButton(0, phase == ofTouchPhase::down);
}

void ofAppGLFWWindow::screenScaleChanged() {
    ofWindowSystemCallback inKit;
    onFramebufferResized();
}

void ofAppGLFWWindow::onKey(int key, int action, int mods) {
    ofKeyEventArgs args;
    args.key = ofKeyFromGlfw(key, mods);
    if (action == GLFW_RELEASE) {
        if (app_) app_->keyReleased(args);
        return;
    }
    reportKeyPressed(app_, args);
}

void ofAppGLFWWindow::onFramebufferResized() {
    // The application hears of the size the window is shrunk to when that
    // resize is reported in turn.
    const int wasWide = width_, wasHigh = height_;
    if (readSizeWithinLimits()) return;
    if (width_ == wasWide && height_ == wasHigh) return;
    ofResizeEventArgs resize;
    resize.width = width_;
    resize.height = height_;
    if (app_) app_->windowResized(resize);
}

void ofAppGLFWWindow::installCallbacks() {
    glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
        ofWindowSystemCallback inKit;
        of(w)->onCursor(x, y);
    });
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
        ofWindowSystemCallback inKit;
        of(w)->onButton(button, action);
    });
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int mods) {
        ofWindowSystemCallback inKit;
        of(w)->onKey(key, action, mods);
    });
    glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* w, int, int) {
        ofWindowSystemCallback inKit;
        of(w)->onFramebufferResized();
    });
    glfwSetScrollCallback(window_, [](GLFWwindow* w, double dx, double dy) {
        ofWindowSystemCallback inKit;
        ofAppGLFWWindow* self = of(w);
        ofMouseEventArgs mouse = self->mouseAtCursor();
        mouse.scrollX = static_cast<float>(dx);
        mouse.scrollY = static_cast<float>(dy);
        if (self->app_) self->app_->mouseScrolled(mouse);
    });
    glfwSetCursorEnterCallback(window_, [](GLFWwindow* w, int entered) {
        ofWindowSystemCallback inKit;
        ofAppGLFWWindow* self = of(w);
        ofMouseEventArgs mouse = self->mouseAtCursor();
        if (!self->app_) return;
        if (entered) self->app_->mouseEntered(mouse);
        else self->app_->mouseExited(mouse);
    });
    glfwSetDropCallback(window_, [](GLFWwindow* w, int count, const char** paths) {
        ofWindowSystemCallback inKit;
        ofAppGLFWWindow* self = of(w);
        ofDragInfo drag;
        drag.files.assign(paths, paths + count);
        drag.x = self->cursorX_;
        drag.y = self->cursorY_;
        if (self->app_) self->app_->dragged(drag);
    });
    // The close control; on macOS GLFW routes the menu's Quit (Command-Q) here
    // for every window, so it closes the same way. GLFW's own flag is
    // cleared: the window's is the one the loop reads.
    glfwSetWindowCloseCallback(window_, [](GLFWwindow* w) {
        ofWindowSystemCallback inKit;
        glfwSetWindowShouldClose(w, GLFW_FALSE);
        of(w)->requestClose();
    });
}
