#pragma once
// What a new window's relation to the screen is on each platform
// (ofWindowScreen.cpp on a desktop, ofWindowScreenWeb.cpp in a browser
// page); the rest of the window is the same GLFW everywhere.
//
// The kit's units are logical pixels, the screen's are device pixels: on a
// screen scaled 2 (a high-density display, an X server whose Xft.dpi is
// 192, a page at a device-pixel ratio of 2) one logical pixel is 2 x 2 of
// the screen's, so lines and text keep their size and stay sharp, and a
// window asked for at 1024 x 768 holds 2048 x 1536 pixels.
//
// Thread safety: main thread only, the window's context current.
struct GLFWwindow;

// Touches, which GLFW has no events for: a screen that reports them (a page)
// hands each finger's start, move, end or cancel to the window, with a
// small id of its own (0 for the first finger down, the lowest free id for
// each next) and the position in logical pixels.
enum class ofTouchPhase { down, moved, up, cancelled };

class ofWindowScreenInput {
public:
    virtual ~ofWindowScreenInput() = default;
    virtual void screenTouch(ofTouchPhase phase, int id, float x, float y) = 0;
    // The scale changed (ofWindowScreenScale), the drawable maybe not.
    virtual void screenScaleChanged() = 0;
};

// The window hints of the platform, before the window is made: on a desktop
// a window sized in logical pixels (GLFW_SCALE_TO_MONITOR).
void ofPrepareWindowForScreen();

// Called once the window and its context are made, at the size asked for
// in logical pixels. A desktop swaps with the screen's refresh and reports
// no touches (GLFW 3.3 has none: a touch screen's touches come as the
// window system's emulated mouse). A page's canvas fills the page's
// viewport (its CSS pixels are the logical ones), its drawable at the
// page's device-pixel ratio, and follows every change of either; touches on
// it go to `input`.
void ofAttachWindowToScreen(GLFWwindow* window, int width, int height, ofWindowScreenInput* input);

// Device pixels per logical pixel now: GLFW's content scale of the window on
// a desktop, the device-pixel ratio in a page; 1 when the screen says
// nothing usable.
float ofWindowScreenScale(GLFWwindow* window);
