#include "ofWindowScreen.h"

#include <GLFW/glfw3.h>

// Vertical sync: one frame per refresh, where the driver honours it.
void ofAttachWindowToScreen(GLFWwindow*, int, int) {
    glfwSwapInterval(1);
}
