#include "ofBitmapFontRects.h"

#include <array>

#include "ofBitmapFont.h"

namespace {

bool isLit(const unsigned char* rows, int row, int column) {
    return rows[row] & (0x80 >> column);
}

// Whether the pixels [left, left + width) of a row are lit and bounded by
// unlit ones (or the cell's edge): a whole run, not a piece of a wider one.
bool isWholeRun(const unsigned char* rows, int row, int left, int width) {
    for (int c = left; c < left + width; ++c)
        if (!isLit(rows, row, c)) return false;
    bool litBefore = left > 0 && isLit(rows, row, left - 1);
    bool litAfter = left + width < ofBitmapFontGlyphWidth && isLit(rows, row, left + width);
    return !litBefore && !litAfter;
}

// Each row's horizontal runs of lit pixels, a run continued downwards while
// the rows below hold the very same run: stems and bars become one tall or
// wide rectangle instead of a column of small ones.
std::vector<ofGlyphRect> rectsOf(const unsigned char* rows) {
    std::vector<ofGlyphRect> rects;
    bool covered[ofBitmapFontGlyphHeight][ofBitmapFontGlyphWidth] = {};
    for (int top = 0; top < ofBitmapFontGlyphHeight; ++top) {
        for (int left = 0; left < ofBitmapFontGlyphWidth; ++left) {
            if (!isLit(rows, top, left) || covered[top][left]) continue;
            int width = 1;
            while (left + width < ofBitmapFontGlyphWidth && isLit(rows, top, left + width)) ++width;
            int height = 1;
            while (top + height < ofBitmapFontGlyphHeight && isWholeRun(rows, top + height, left, width)) ++height;
            for (int r = top; r < top + height; ++r)
                for (int c = left; c < left + width; ++c) covered[r][c] = true;
            rects.push_back({static_cast<unsigned char>(left), static_cast<unsigned char>(top),
                             static_cast<unsigned char>(width), static_cast<unsigned char>(height)});
            left += width - 1;
        }
    }
    return rects;
}

} // namespace

const std::vector<ofGlyphRect>& ofBitmapFontGlyphRects(char c) {
    static const auto table = [] {
        std::array<std::vector<ofGlyphRect>, ofBitmapFontGlyphCount> rects;
        for (int g = 0; g < ofBitmapFontGlyphCount; ++g) rects[g] = rectsOf(ofBitmapFontGlyphs[g]);
        return rects;
    }();
    static const std::vector<ofGlyphRect> none;
    const unsigned char* glyph = ofBitmapFontGlyph(c);
    return glyph ? table[c - ofBitmapFontFirstChar] : none;
}
