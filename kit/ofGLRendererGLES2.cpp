// ofGLRenderer on OpenGL ES 2 (WebGL 1 in a browser page): the same picture
// as the fixed-function renderer (ofGLRenderer.cpp), pixel for pixel,
// through one small shader that fills flat-coloured triangles given in
// window pixels. There are no matrices here: the kit draws in the frame's
// screen units (logical pixels from the top-left corner, y downwards), which
// the shader's viewport uniform maps to the drawable (at the screen's scale,
// so a logical pixel covers scale x scale device pixels), and a line is the
// rectangle the fixed-function line covers (WebGL has 1-pixel lines only,
// and no rule for which end pixel they light).
//
// Every drawing call sets the state it relies on, so nothing an application
// or a library leaves behind changes what the kit draws.
#include "ofGLRenderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

#include "ofBitmapFont.h"
#include "ofBitmapFontRects.h"

namespace {

const char* const vertexShader = R"(
attribute vec2 position;
uniform vec2 viewport;
void main() { gl_Position = vec4(position / viewport * 2.0 - 1.0, 0.0, 1.0); }
)";
const char* const fragmentShader = R"(
precision mediump float;
uniform vec4 color;
void main() { gl_FragColor = color; }
)";

// The shader and the buffer the triangles go through, made on first use
// with the window's context current (one context per process).
struct FlatShader {
    GLuint program = 0;
    GLuint buffer = 0;
    GLint position = -1;
    GLint viewport = -1;
    GLint color = -1;
};

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

const FlatShader& flatShader() {
    static FlatShader made = [] {
        FlatShader s;
        s.program = glCreateProgram();
        glAttachShader(s.program, compile(GL_VERTEX_SHADER, vertexShader));
        glAttachShader(s.program, compile(GL_FRAGMENT_SHADER, fragmentShader));
        glLinkProgram(s.program);
        s.position = glGetAttribLocation(s.program, "position");
        s.viewport = glGetUniformLocation(s.program, "viewport");
        s.color = glGetUniformLocation(s.program, "color");
        glGenBuffers(1, &s.buffer);
        return s;
    }();
    return made;
}

// The viewport of the frame being drawn, in logical pixels.
GLint frameViewport[4] = {0, 0, 0, 0};

// Two triangles of a rectangle, in logical window pixels (y upwards).
void addRectangle(std::vector<GLfloat>& out, float x0, float y0, float x1, float y1) {
    const GLfloat corners[] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    out.insert(out.end(), std::begin(corners), std::end(corners));
}

void fillTriangles(const std::vector<GLfloat>& vertices, const ofColor& color) {
    if (vertices.empty()) return;
    const FlatShader& s = flatShader();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(s.program);
    glUniform2f(s.viewport, static_cast<GLfloat>(frameViewport[2]), static_cast<GLfloat>(frameViewport[3]));
    glUniform4f(s.color, color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
    glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(static_cast<GLuint>(s.position));
    glVertexAttribPointer(static_cast<GLuint>(s.position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableVertexAttribArray(static_cast<GLuint>(s.position));
}

// Window pixels (y upwards) of a point in the frame's screen units.
float windowY(float y) {
    return static_cast<float>(frameViewport[3]) - y;
}

} // namespace

void ofGLRenderer::startFrame(int width, int height, int pixelsWide, int pixelsHigh) {
    frameViewport[2] = width;
    frameViewport[3] = height;
    takeScale(width, height, pixelsWide, pixelsHigh);
    glViewport(0, 0, pixelsWide, pixelsHigh);
    glClearColor(background_.r / 255.f, background_.g / 255.f, background_.b / 255.f, background_.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void ofGLRenderer::drawLine(float x1, float y1, float x2, float y2) const {
    // The fixed-function line's pixels: across its run it goes through
    // pixel centres (so one at x = 512 lights column 512) and covers the
    // line width; along its run it spans whole pixels from end to end.
    // That is the rectangle around the shifted segment.
    const bool alongX = std::fabs(x2 - x1) >= std::fabs(y2 - y1);
    const float shiftX = alongX ? 0.f : 0.5f;
    const float shiftY = alongX ? 0.5f : 0.f;
    const float ax = x1 + shiftX, ay = windowY(y1 + shiftY);
    const float bx = x2 + shiftX, by = windowY(y2 + shiftY);
    const float length = std::hypot(bx - ax, by - ay);
    if (!(length > 0)) return;
    const float nx = -(by - ay) / length * lineWidth_ * 0.5f;
    const float ny = (bx - ax) / length * lineWidth_ * 0.5f;
    const std::vector<GLfloat> vertices = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny,
                                           ax + nx, ay + ny, bx - nx, by - ny, ax - nx, ay - ny};
    fillTriangles(vertices, color_);
}

void ofGLRenderer::drawBitmapString(const std::string& text, float x, float y) const {
    const float anchorX = x, anchorY = windowY(y);
    if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) return;
    // As in the fixed-function renderer: the anchor goes to the nearest
    // pixel corner and the glyphs keep whole pixels; window y grows
    // upwards, so the cell's top row is the one just under its top edge.
    const float cellLeft = std::floor(anchorX + 0.5f);
    const float cellTop = std::floor(anchorY + 0.5f) + ofBitmapFontAscent;
    std::vector<GLfloat> vertices;
    float left = cellLeft;
    for (char c : text) {
        for (const ofGlyphRect& rect : ofBitmapFontGlyphRects(c)) {
            const float x0 = left + rect.left, y0 = cellTop - rect.top;
            addRectangle(vertices, x0, y0, x0 + rect.width, y0 - rect.height);
        }
        left += ofBitmapFontAdvance;
    }
    fillTriangles(vertices, color_);
}
