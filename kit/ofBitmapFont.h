#pragma once
// The kit's built-in fixed-width bitmap font: printable ASCII in 8 x 14 cells.
// The table is generated (tools/make_font_table.py); this header is the
// contract between the table, the renderer and the tests that predict text
// pixels.

constexpr int ofBitmapFontGlyphWidth = 8;
constexpr int ofBitmapFontGlyphHeight = 14;
// Rows of the cell above the baseline; the other three hold descenders.
constexpr int ofBitmapFontAscent = 11;
constexpr int ofBitmapFontAdvance = 8;
constexpr char ofBitmapFontFirstChar = ' ';
constexpr char ofBitmapFontLastChar = '~';
constexpr int ofBitmapFontGlyphCount = ofBitmapFontLastChar - ofBitmapFontFirstChar + 1;

extern const unsigned char ofBitmapFontGlyphs[ofBitmapFontGlyphCount][ofBitmapFontGlyphHeight];

// The rows of a character's glyph, top row first, leftmost pixel in the high
// bit; nullptr for a character the font lacks (drawn as an empty cell).
// Thread safety: any thread; the table never changes.
inline const unsigned char* ofBitmapFontGlyph(char c) {
    if (c < ofBitmapFontFirstChar || c > ofBitmapFontLastChar) return nullptr;
    return ofBitmapFontGlyphs[c - ofBitmapFontFirstChar];
}
