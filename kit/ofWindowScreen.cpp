#include "ofWindowScreen.h"

#include <GLFW/glfw3.h>

namespace {
// One window per process.
ofWindowScreenInput* screenInput = nullptr;
} // namespace

// On X11 and Windows GLFW then scales the size asked for by the monitor's
// content scale; on macOS window sizes are in points already.
void ofPrepareWindowForScreen() {
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
}

// Vertical sync: one frame per refresh, where the driver honours it.
void ofAttachWindowToScreen(GLFWwindow* window, int, int, ofWindowScreenInput* input) {
    glfwSwapInterval(1);
    screenInput = input;
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow*, float, float) {
        if (screenInput) screenInput->screenScaleChanged();
    });
}

// On X11 GLFW takes the scale from the X resources' Xft.dpi (96 is 1), on
// Windows from the monitor's DPI, on macOS from the backing store.
float ofWindowScreenScale(GLFWwindow* window) {
    float x = 1, y = 1;
    glfwGetWindowContentScale(window, &x, &y);
    return x > 0 ? x : 1;
}
