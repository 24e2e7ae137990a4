#pragma once
// The built-in font's glyphs as rectangles of lit pixels, so that text is
// drawn as a handful of flat-coloured quads per character: the same drawing
// state as a line, instead of a textured bitmap per glyph, which a software
// rasteriser must compile and sample.
#include <vector>

// A rectangle of lit pixels inside a glyph cell, in cell pixels counted from
// the cell's top-left corner (rows downwards).
struct ofGlyphRect {
    unsigned char left, top, width, height;
};

// The rectangles that cover exactly the lit pixels of a character's glyph,
// each pixel once; empty for a blank glyph or a character the font lacks.
// Thread safety: any thread; built once, never changed.
const std::vector<ofGlyphRect>& ofBitmapFontGlyphRects(char c);
