// The window in a browser page is the page's canvas (#canvas), which
// emscripten's GLFW draws into; the browser paces the frames, so there is
// no swap interval to set (asking for one before the frame loop exists only
// makes emscripten complain on the console).
//
// The canvas fills the page's viewport, from the first frame on and through
// every change of its size or of the device-pixel ratio (a zoom, a move to
// another screen): shown at the viewport's size in CSS pixels, which are
// the kit's logical pixels, its drawable devicePixelRatio times as many, so
// that a high-density screen shows sharp pixels, not scaled ones. GLFW here
// knows one size, the drawable, in which it also gives the cursor.
//
// Touches are the kit's own (emscripten's GLFW would make each touch a press
// where the cursor last was, and the browser would follow a handled touch
// with emulated mouse events, a second press): each finger is reported at
// once, and the browser neither emulates a mouse for it nor scrolls or
// zooms the page.
#include "ofWindowScreen.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cmath>

namespace {

const char* const canvasSelector = "#canvas";

double pageRatio = 1;
ofWindowScreenInput* screenInput = nullptr;

// The viewport in whole CSS pixels, rounded down: at a ratio of 2 a window
// of 1031 device pixels is a viewport of 515.5 CSS pixels, which
// innerHeight rounds up to 516, and a canvas of 516 would lose half a row.
// The visual viewport has the fraction (at its pinch scale, which the
// canvas's touch-action keeps at 1).
EM_JS(double, viewportSide, (int vertical), {
    var v = window.visualViewport;
    if (!v) return vertical ? innerHeight : innerWidth;
    return Math.floor((vertical ? v.height : v.width) * v.scale + 0.001);
});

// The drawable through emscripten's own resize (which GLFW listens to, and
// reports as a framebuffer resize), then the shown size, which that resize
// resets. The ratio is kept first, for the window to read as it hears of
// the resize.
void fillViewport() {
    double ratio = emscripten_get_device_pixel_ratio();
    pageRatio = ratio > 0 ? ratio : 1;
    double cssWidth = viewportSide(0);
    double cssHeight = viewportSide(1);
    int pixelsWide = static_cast<int>(std::lround(cssWidth * pageRatio));
    int pixelsHigh = static_cast<int>(std::lround(cssHeight * pageRatio));
    EM_ASM({ Browser.setCanvasSize($0, $1); }, pixelsWide, pixelsHigh);
    emscripten_set_element_css_size(canvasSelector, cssWidth, cssHeight);
    if (screenInput) screenInput->screenScaleChanged();
}

EM_BOOL onPageResized(int, const EmscriptenUiEvent*, void*) {
    fillViewport();
    return EM_FALSE;
}

// The fingers down, by the browser's identifiers; a slot's index is the id
// the kit gives the finger.
struct Fingers {
    std::array<long, 32> identifier{};
    std::array<bool, 32> down{};

    int take(long id) {
        for (size_t i = 0; i < down.size(); ++i) {
            if (down[i]) continue;
            down[i] = true;
            identifier[i] = id;
            return static_cast<int>(i);
        }
        return -1;
    }
    int find(long id) const {
        for (size_t i = 0; i < down.size(); ++i)
            if (down[i] && identifier[i] == id) return static_cast<int>(i);
        return -1;
    }
};

Fingers fingers;

ofTouchPhase phaseOf(int eventType) {
    switch (eventType) {
    case EMSCRIPTEN_EVENT_TOUCHSTART: return ofTouchPhase::down;
    case EMSCRIPTEN_EVENT_TOUCHMOVE: return ofTouchPhase::moved;
    case EMSCRIPTEN_EVENT_TOUCHEND: return ofTouchPhase::up;
    default: return ofTouchPhase::cancelled;
    }
}

// True: the browser's default (an emulated mouse, a scroll) is prevented.
EM_BOOL onTouch(int eventType, const EmscriptenTouchEvent* event, void* user) {
    auto* input = static_cast<ofWindowScreenInput*>(user);
    ofTouchPhase phase = phaseOf(eventType);
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& point = event->touches[i];
        if (!point.isChanged) continue;
        int id = phase == ofTouchPhase::down ? fingers.take(point.identifier) : fingers.find(point.identifier);
        if (id < 0) continue;
        if (phase == ofTouchPhase::up || phase == ofTouchPhase::cancelled)
            fingers.down[static_cast<size_t>(id)] = false;
        input->screenTouch(phase, id, static_cast<float>(point.targetX), static_cast<float>(point.targetY));
    }
    return EM_TRUE;
}

void listenForTouches(ofWindowScreenInput* input) {
    EM_ASM({
        var canvas = Module['canvas'];
        canvas.removeEventListener('touchstart', GLFW.onMouseButtonDown, true);
        canvas.removeEventListener('touchmove', GLFW.onMousemove, true);
        canvas.removeEventListener('touchend', GLFW.onMouseButtonUp, true);
        canvas.removeEventListener('touchcancel', GLFW.onMouseButtonUp, true);
    });
    emscripten_set_touchstart_callback(canvasSelector, input, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(canvasSelector, input, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(canvasSelector, input, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(canvasSelector, input, EM_TRUE, onTouch);
}

} // namespace

// A change of the ratio alone (the window moved to a screen of another
// density) fires no resize: a media query for the ratio now does, once.
extern "C" EMSCRIPTEN_KEEPALIVE void ofWindowScreenRatioChanged() {
    fillViewport();
    EM_ASM({
        matchMedia('(resolution: ' + devicePixelRatio + 'dppx)')
            .addEventListener('change', function() { _ofWindowScreenRatioChanged(); }, {once : true});
    });
}

void ofPrepareWindowForScreen() {}

void ofAttachWindowToScreen(GLFWwindow*, int, int, ofWindowScreenInput* input) {
    screenInput = input;
    ofWindowScreenRatioChanged();
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onPageResized);
    listenForTouches(input);
}

float ofWindowScreenScale(GLFWwindow*) {
    return static_cast<float>(pageRatio);
}
