// Bitmap text drawn by the kit's renderer in a real GL context, read back
// pixel for pixel: the anchor follows the application's transformation, the
// glyphs stay whole pixels, unscaled and unrotated, and the application's
// matrices come back as they were.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ofBitmapFont.h"
#include "ofGLRenderer.h"

namespace {

constexpr int width = 320, height = 200;

class TextPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(width, height, "", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
    }
    static void TearDownTestSuite() {
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    // Rows top first, true where the drawing colour (white) shows.
    std::vector<std::vector<bool>> drawn() {
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<std::vector<bool>> lit(height, std::vector<bool>(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) lit[height - 1 - y][x] = rgba[4 * (size_t(y) * width + x)] == 255;
        return lit;
    }

    static GLFWwindow* window;
    ofGLRenderer renderer;
};

GLFWwindow* TextPlacement::window = nullptr;

// The font table's pixels for text whose first cell starts at column left
// and whose baseline is row baseline (screen pixels, rows downwards).
std::vector<std::vector<bool>> expected(const std::string& text, int left, int baseline) {
    std::vector<std::vector<bool>> lit(height, std::vector<bool>(width));
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char* glyph = ofBitmapFontGlyph(text[i]);
        for (int row = 0; glyph && row < ofBitmapFontGlyphHeight; ++row)
            for (int column = 0; column < ofBitmapFontGlyphWidth; ++column) {
                int x = left + int(i) * ofBitmapFontAdvance + column;
                int y = baseline - ofBitmapFontAscent + row;
                if (x >= 0 && x < width && y >= 0 && y < height && (glyph[row] & (0x80 >> column))) lit[y][x] = true;
            }
    }
    return lit;
}

// "" when the two pictures agree, else how many pixels differ and the first.
std::string differences(const std::vector<std::vector<bool>>& got, const std::vector<std::vector<bool>>& want) {
    int count = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (got[y][x] != want[y][x] && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count ? std::to_string(count) + " pixels differ," + first : "";
}

struct Placement {
    const char* name;
    std::function<void()> transform; // applied to the frame's screen units
    float x, y;                      // the anchor given to the call
    int left, baseline;              // where the text must land
};

TEST_F(TextPlacement, GlyphsLandWhereTheTransformedAnchorIsUnscaledAndUnrotated) {
    const std::string text = "Vol 0.5|_";
    const Placement cases[] = {
        {"screen units", [] {}, 20, 20, 20, 20},
        {"a fraction off a pixel rounds to it", [] {}, 40.3f, 59.7f, 40, 60},
        {"translated", [] { glTranslatef(100, 50, 0); }, 10, 30, 110, 80},
        {"scaled: the anchor moves, the glyphs keep their size", [] { glScalef(2, 3, 1); }, 15, 20, 30, 60},
        {"rotated a quarter turn: the glyphs stay upright", [] { glRotatef(90, 0, 0, 1); }, 40, -150, 150, 40},
        {"partly off the left edge: the rest still shows", [] {}, -12, 100, -12, 100},
        {"partly below the bottom edge", [] {}, 60, 195, 60, 195},
    };
    for (const Placement& c : cases) {
        renderer.setupDefaults();
        renderer.startFrame(width, height);
        c.transform();
        renderer.drawBitmapString(text, c.x, c.y);
        EXPECT_EQ(differences(drawn(), expected(text, c.left, c.baseline)), "") << c.name;
    }
}

// An application's polygon state (culling, outline mode, stipple) does not
// cut into the glyphs, and is as the application left it afterwards.
TEST_F(TextPlacement, ThePolygonStateOfTheApplicationNeitherCutsTheGlyphsNorIsLost) {
    const std::string text = "Volume is 0.25";
    renderer.setupDefaults();
    renderer.startFrame(width, height);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPolygonMode(GL_BACK, GL_POINT);
    glEnable(GL_POLYGON_STIPPLE);
    glEnable(GL_POLYGON_SMOOTH);
    renderer.drawBitmapString(text, 30, 40);
    EXPECT_EQ(differences(drawn(), expected(text, 30, 40)), "");
    GLint cullFace = 0, polygonModes[2] = {};
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_STIPPLE));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_SMOOTH));
    EXPECT_EQ(cullFace, GL_FRONT_AND_BACK);
    EXPECT_EQ(polygonModes[0], GL_LINE);
    EXPECT_EQ(polygonModes[1], GL_POINT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_POLYGON_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(TextPlacement, AnchorBehindTheEyeDrawsNothing) {
    renderer.setupDefaults();
    renderer.startFrame(width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, 5); // the anchor sits behind the eye
    renderer.drawBitmapString("behind", 0, 0);
    EXPECT_EQ(differences(drawn(), expected("", 0, 0)), "");
}

TEST_F(TextPlacement, LeavesTheApplicationsMatricesAndMatrixMode) {
    renderer.setupDefaults();
    renderer.startFrame(width, height);
    glTranslatef(7, 9, 0);
    glMatrixMode(GL_PROJECTION);
    GLfloat projectionBefore[16], modelviewBefore[16], projectionAfter[16], modelviewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
    renderer.drawBitmapString("x", 10, 10);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    EXPECT_EQ(mode, GL_PROJECTION);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projectionAfter[i], projectionBefore[i]) << i;
        EXPECT_EQ(modelviewAfter[i], modelviewBefore[i]) << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
