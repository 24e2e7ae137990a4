#include "ofGLRenderer.h"

#include <array>
#include <cmath>
#include <GL/gl.h>
#include "ofBitmapFont.h"

// Every drawing call sets the state it relies on, so nothing an application
// or a library leaves behind changes what the kit draws.

ofGLRenderer& ofGetGLRenderer() {
    static ofGLRenderer renderer;
    return renderer;
}

// The members' initialisers are the defaults, written once.
void ofGLRenderer::setupDefaults() { *this = ofGLRenderer(); }

void ofGLRenderer::startFrame(int width, int height) {
    glViewport(0, 0, width, height);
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
    glLineWidth(lineWidth_);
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

using ofGlyphRows = std::array<unsigned char, ofBitmapFontGlyphHeight>;

// glBitmap reads rows bottom first; the table keeps them top first.
const std::array<ofGlyphRows, ofBitmapFontGlyphCount>& glyphsBottomFirst() {
    static const auto flipped = [] {
        std::array<ofGlyphRows, ofBitmapFontGlyphCount> rows{};
        for (int g = 0; g < ofBitmapFontGlyphCount; ++g)
            for (int r = 0; r < ofBitmapFontGlyphHeight; ++r)
                rows[g][r] = ofBitmapFontGlyphs[g][ofBitmapFontGlyphHeight - 1 - r];
        return rows;
    }();
    return flipped;
}

} // namespace

void ofGLRenderer::drawBitmapString(const std::string& text, float x, float y) const {
    prepareFlatColor(color_); // the raster colour is taken at glRasterPos
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glRasterPos3f(x, y, 0);
    // The cell's lower-left pixel is floor(raster - origin). Half-pixel
    // origins keep that floor on the intended pixel when the transformed
    // anchor lands a rounding error off its whole number. Window y grows
    // upwards, so the cell bottom, 3 rows below the baseline, is the origin.
    const float originX = -0.5f;
    const float originY = (ofBitmapFontGlyphHeight - ofBitmapFontAscent) - 0.5f;
    for (char c : text) {
        const unsigned char* glyph = ofBitmapFontGlyph(c);
        const unsigned char* rows = glyph ? glyphsBottomFirst()[c - ofBitmapFontFirstChar].data() : nullptr;
        glBitmap(rows ? ofBitmapFontGlyphWidth : 0, rows ? ofBitmapFontGlyphHeight : 0, originX, originY,
                 ofBitmapFontAdvance, 0, rows);
    }
    glPopClientAttrib();
}
