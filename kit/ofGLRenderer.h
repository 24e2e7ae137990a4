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
    // The members' initialisers are the defaults, written once; the frame's
    // scale is the screen's, not a style.
    void setupDefaults() {
        const float scaleX = scaleX_, scaleY = scaleY_;
        *this = ofGLRenderer();
        scaleX_ = scaleX;
        scaleY_ = scaleY;
    }
    // Viewport over the whole drawable area (pixelsWide x pixelsHigh device
    // pixels), cleared, and logical pixel units (width x height over it)
    // with the origin at the top-left corner and y growing downwards. Lines
    // and the font's pixels are then as many device pixels across as a
    // logical pixel holds, so they keep their size at every scale.
    void startFrame(int width, int height, int pixelsWide, int pixelsHigh);
    // Device pixels and logical ones the same.
    void startFrame(int width, int height) { startFrame(width, height, width, height); }
    void drawLine(float x1, float y1, float x2, float y2) const;
    void drawBitmapString(const std::string& text, float x, float y) const;

private:
    // This frame's device pixels per logical pixel (1 for an empty size).
    void takeScale(int width, int height, int pixelsWide, int pixelsHigh) {
        scaleX_ = width > 0 ? static_cast<float>(pixelsWide) / static_cast<float>(width) : 1.f;
        scaleY_ = height > 0 ? static_cast<float>(pixelsHigh) / static_cast<float>(height) : 1.f;
    }

    ofColor color_;
    ofColor background_{200, 200, 200, 255};
    float lineWidth_ = 1;
    // Device pixels per logical pixel, across and down, of this frame.
    float scaleX_ = 1;
    float scaleY_ = 1;
};

// The one renderer, shared by every drawing call.
inline ofGLRenderer& ofGetGLRenderer() {
    static ofGLRenderer renderer;
    return renderer;
}
