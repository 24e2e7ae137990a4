#pragma once
// Drawing in the current style (white, 1-pixel lines by default), in the
// frame's screen coordinates: pixels from the top-left corner, y downwards.
//
// Thread safety: main thread only, while the frame loop draws (in draw()).
// Without a window these do nothing.
#include <string>

void ofDrawLine(float x1, float y1, float x2, float y2);

// With the built-in 8 x 14 font: x is the left edge of the first character,
// y the baseline; each glyph cell reaches 11 pixels above y and 3 below, and
// each character advances 8 pixels. Only glyph pixels are drawn. The anchor
// follows the current transformation; the glyphs stay whole pixels, upright
// and unscaled, and a text partly outside the window shows its inside part.
void ofDrawBitmapString(const std::string& text, float x, float y);
