// The glyph rectangles the renderer draws must light exactly the font
// table's pixels: a pixel missed or added would change every text on screen.
#include <gtest/gtest.h>

#include "ofBitmapFont.h"
#include "ofBitmapFontRects.h"

namespace {

TEST(BitmapFontRects, CoverEachLitPixelOfEveryGlyphExactlyOnce) {
    for (char c = ofBitmapFontFirstChar; c <= ofBitmapFontLastChar; ++c) {
        int hits[ofBitmapFontGlyphHeight][ofBitmapFontGlyphWidth] = {};
        for (const ofGlyphRect& rect : ofBitmapFontGlyphRects(c)) {
            ASSERT_GT(rect.width, 0) << c;
            ASSERT_GT(rect.height, 0) << c;
            ASSERT_LE(rect.left + rect.width, ofBitmapFontGlyphWidth) << c;
            ASSERT_LE(rect.top + rect.height, ofBitmapFontGlyphHeight) << c;
            for (int row = rect.top; row < rect.top + rect.height; ++row)
                for (int column = rect.left; column < rect.left + rect.width; ++column) ++hits[row][column];
        }
        const unsigned char* rows = ofBitmapFontGlyph(c);
        for (int row = 0; row < ofBitmapFontGlyphHeight; ++row)
            for (int column = 0; column < ofBitmapFontGlyphWidth; ++column) {
                int lit = (rows[row] & (0x80 >> column)) ? 1 : 0;
                EXPECT_EQ(hits[row][column], lit) << "'" << c << "' row " << row << " column " << column;
            }
    }
}

TEST(BitmapFontRects, BlankAndMissingCharactersHaveNone) {
    for (char c : {' ', '\t', '\n', '\x7f', static_cast<char>(0xe9)})
        EXPECT_TRUE(ofBitmapFontGlyphRects(c).empty()) << static_cast<int>(static_cast<unsigned char>(c));
}

// A straight stem is one rectangle, not a column of one-row pieces: the
// point of merging rows is fewer quads a frame.
TEST(BitmapFontRects, StraightStrokesAreSingleRectangles) {
    for (char c : {'|', '-', '_'}) EXPECT_EQ(ofBitmapFontGlyphRects(c).size(), 1u) << c;
}

} // namespace
