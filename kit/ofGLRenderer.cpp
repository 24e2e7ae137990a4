#include "ofGLRenderer.h"

#include <cmath>
#include <GL/gl.h>
#include "ofBitmapFont.h"
#include "ofBitmapFontRects.h"

// Every drawing call sets the state it relies on, so nothing an application
// or a library leaves behind changes what the kit draws.

void ofGLRenderer::startFrame(int width, int height, int pixelsWide, int pixelsHigh) {
    takeScale(width, height, pixelsWide, pixelsHigh);
    glViewport(0, 0, pixelsWide, pixelsHigh);
    glClearColor(background_.r / 255.f, background_.g / 255.f, background_.b / 255.f, background_.a / 255.f);
    // The default framebuffer packs depth and stencil into one word; clearing
    // depth alone makes a software rasteriser read every pixel back to keep
    // the stencil bits. Clearing both writes it blind: about half the idle
    // CPU of the frame loop under llvmpipe.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void prepareFlatColor(const ofColor& color) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4ub(color.r, color.g, color.b, color.a);
}

void ofGLRenderer::drawLine(float x1, float y1, float x2, float y2) const {
    prepareFlatColor(color_);
    glLineWidth(lineWidth_ * scaleX_);
    // Pixel p covers [p, p + 1). Across its run a line goes through pixel
    // centres, so that a line at x = 512 lights column 512, not 511; along
    // its run it spans whole pixels, so that one from y = 0 to y = 768
    // lights rows 0 to 767, the first included.
    bool alongX = std::fabs(x2 - x1) >= std::fabs(y2 - y1);
    float shiftX = alongX ? 0.f : 0.5f;
    float shiftY = alongX ? 0.5f : 0.f;
    glBegin(GL_LINES);
    glVertex3f(x1 + shiftX, y1 + shiftY, 0);
    glVertex3f(x2 + shiftX, y2 + shiftY, 0);
    glEnd();
}

namespace {

// Where the point (x, y, 0) lands in window coordinates (pixels, y upwards
// from the window's bottom edge), through the current transformations and
// the viewport; false when it lies behind the eye.
bool windowPosition(float x, float y, const GLint viewport[4], float& windowX, float& windowY) {
    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Column-major: element (row, column) is m[column * 4 + row].
    float eye[4], clip[4];
    for (int row = 0; row < 4; ++row) eye[row] = modelview[row] * x + modelview[4 + row] * y + modelview[12 + row];
    for (int row = 0; row < 4; ++row)
        clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] + projection[8 + row] * eye[2] +
                    projection[12 + row] * eye[3];
    if (!(clip[3] > 0)) return false;
    windowX = viewport[0] + (clip[0] / clip[3] + 1) * 0.5f * viewport[2];
    windowY = viewport[1] + (clip[1] / clip[3] + 1) * 0.5f * viewport[3];
    return std::isfinite(windowX) && std::isfinite(windowY);
}

// Sets window coordinates as the drawing units, over the given viewport,
// until the guard ends, then puts back the application's transformations.
class WindowUnits {
public:
    explicit WindowUnits(const GLint viewport[4]) {
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~WindowUnits() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode_));
    }
    WindowUnits(const WindowUnits&) = delete;
    WindowUnits& operator=(const WindowUnits&) = delete;

private:
    GLint matrixMode_ = GL_MODELVIEW;
};

// Glyphs are filled quads, which culling, an outline polygon mode or a
// stipple of the application's would cut into; a bitmap never was. Until
// the guard ends the polygons are filled whole; then the application's
// settings come back. Only what differs is changed: each change makes the
// driver check its state again at the next draw.
class FilledPolygons {
public:
    FilledPolygons() {
        cull_ = switchOff(GL_CULL_FACE);
        stipple_ = switchOff(GL_POLYGON_STIPPLE);
        smooth_ = switchOff(GL_POLYGON_SMOOTH);
        glGetIntegerv(GL_POLYGON_MODE, modes_);
        if (modes_[0] != GL_FILL || modes_[1] != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    ~FilledPolygons() {
        if (cull_) glEnable(GL_CULL_FACE);
        if (stipple_) glEnable(GL_POLYGON_STIPPLE);
        if (smooth_) glEnable(GL_POLYGON_SMOOTH);
        if (modes_[0] != GL_FILL || modes_[1] != GL_FILL) {
            glPolygonMode(GL_FRONT, static_cast<GLenum>(modes_[0]));
            glPolygonMode(GL_BACK, static_cast<GLenum>(modes_[1]));
        }
    }
    FilledPolygons(const FilledPolygons&) = delete;
    FilledPolygons& operator=(const FilledPolygons&) = delete;

private:
    // Whether the capability was on (and is now off).
    static bool switchOff(GLenum capability) {
        if (!glIsEnabled(capability)) return false;
        glDisable(capability);
        return true;
    }

    bool cull_ = false, stipple_ = false, smooth_ = false;
    GLint modes_[2] = {GL_FILL, GL_FILL};
};

} // namespace

void ofGLRenderer::drawBitmapString(const std::string& text, float x, float y) const {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    float anchorX = 0, anchorY = 0;
    if (!windowPosition(x, y, viewport, anchorX, anchorY)) return;
    prepareFlatColor(color_);
    WindowUnits units(viewport);
    // Glyphs are filled quads, which culling, an outline polygon mode or a
    // stipple of the application's would cut into; a bitmap never was.
    FilledPolygons filled;
    // The anchor is taken to the nearest logical pixel corner, so that one
    // landing a rounding error off its whole number still starts on the
    // intended pixel; the glyphs keep whole logical pixels (each a block of
    // the frame's scale), unscaled and unrotated. Window y grows upwards:
    // the cell's top row is the one just under its top edge, the ascent
    // above the baseline.
    const float sx = scaleX_, sy = scaleY_;
    const float cellLeft = std::floor(anchorX / sx + 0.5f) * sx;
    const float cellTop = (std::floor(anchorY / sy + 0.5f) + ofBitmapFontAscent) * sy;
    glBegin(GL_QUADS);
    float left = cellLeft;
    for (char c : text) {
        for (const ofGlyphRect& rect : ofBitmapFontGlyphRects(c)) {
            float x0 = left + rect.left * sx, x1 = x0 + rect.width * sx;
            float y0 = cellTop - rect.top * sy, y1 = y0 - rect.height * sy;
            glVertex2f(x0, y0);
            glVertex2f(x1, y0);
            glVertex2f(x1, y1);
            glVertex2f(x0, y1);
        }
        left += ofBitmapFontAdvance * sx;
    }
    glEnd();
}
