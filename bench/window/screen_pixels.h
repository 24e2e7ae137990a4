// Reads pixels straight from the X server's screen. Under Xvfb with no window
// manager a window sits at (0,0) and draws nothing around itself, so a screen
// pixel is the window's pixel: polling it needs no screenshot tool.
#pragma once

#include <X11/Xlib.h>

namespace bench {

class ScreenPixels {
 public:
  ScreenPixels();  // opens $DISPLAY
  ~ScreenPixels();
  ScreenPixels(const ScreenPixels &) = delete;
  ScreenPixels &operator=(const ScreenPixels &) = delete;

  bool open() const { return display_ != nullptr; }

  // Whether any pixel of the row of `width` pixels from (x, y) is `rgb`
  // (0xRRGGBB).
  bool rowHolds(int x, int y, int width, unsigned long rgb);

 private:
  Display *display_ = nullptr;
};

}  // namespace bench
