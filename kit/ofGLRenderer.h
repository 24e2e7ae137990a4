#pragma once
// Fixed-function OpenGL drawing: the kit's default style, the screen set-up
// of each frame, lines and bitmap text.
//
// Thread safety: main thread only, with the window's context current.
#include <string>

struct ofColor {
    unsigned char r = 255, g = 255, b = 255, a = 255;
};

class ofGLRenderer {
public:
    // The default style: white drawing, light grey background, 1-pixel lines.
    void setupDefaults();
    // Viewport over the whole drawable area, cleared, and pixel units with
    // the origin at the top-left corner and y growing downwards.
    void startFrame(int width, int height);
    void drawLine(float x1, float y1, float x2, float y2) const;
    void drawBitmapString(const std::string& text, float x, float y) const;

private:
    ofColor color_;
    ofColor background_{200, 200, 200, 255};
    float lineWidth_ = 1;
};

// The one renderer, shared by every drawing call.
ofGLRenderer& ofGetGLRenderer();
