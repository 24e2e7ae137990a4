#pragma once
// What a new window's relation to the screen is on each platform
// (ofWindowScreen.cpp on a desktop, ofWindowScreenWeb.cpp in a browser
// page); the rest of the window is the same GLFW everywhere.
//
// Thread safety: main thread only, the window's context current.
struct GLFWwindow;

// Called once the window and its context are made, at the size asked for
// in pixels. A desktop swaps with the screen's refresh; a page's canvas
// shows at that size in CSS pixels, its drawable at the page's
// device-pixel ratio (so drawing stays sharp), and from the first resize of
// the page on follows the page's size.
void ofAttachWindowToScreen(GLFWwindow* window, int width, int height);
