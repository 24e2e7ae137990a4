// The window in a browser page is the page's canvas (#canvas), which
// emscripten's GLFW draws into; the browser paces the frames, so there is
// no swap interval to set (asking for one before the frame loop exists only
// makes emscripten complain on the console).
//
// GLFW here knows one size, the canvas's drawable, in which it also gives
// the cursor; the kit's pixels are those. The canvas is shown at the size
// asked for in CSS pixels, and its drawable holds devicePixelRatio times as
// many, so that a high-density screen shows sharp pixels, not scaled ones.
#include "ofWindowScreen.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace {

const char* const canvasSelector = "#canvas";

// The drawable through emscripten's own resize (which GLFW listens to, and
// reports as a framebuffer resize), then the shown size, which that resize
// resets.
void sizeCanvas(double cssWidth, double cssHeight) {
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0)) ratio = 1;
    int pixelsWide = static_cast<int>(std::lround(cssWidth * ratio));
    int pixelsHigh = static_cast<int>(std::lround(cssHeight * ratio));
    EM_ASM({ Browser.setCanvasSize($0, $1); }, pixelsWide, pixelsHigh);
    emscripten_set_element_css_size(canvasSelector, cssWidth, cssHeight);
}

EM_BOOL onPageResized(int, const EmscriptenUiEvent* event, void*) {
    sizeCanvas(event->windowInnerWidth, event->windowInnerHeight);
    return EM_FALSE;
}

} // namespace

void ofAttachWindowToScreen(GLFWwindow*, int width, int height) {
    sizeCanvas(width, height);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onPageResized);
}
