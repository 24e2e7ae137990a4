/*
 * Holds one X connection for the object's lifetime and searches one-row captures of the root
 * window for a colour.
 */
#include "screen_pixels.h"

#include <X11/Xutil.h>

namespace bench {

ScreenPixels::ScreenPixels() : display_(XOpenDisplay(nullptr)) {}

ScreenPixels::~ScreenPixels() {
  if (display_) XCloseDisplay(display_);
}

bool ScreenPixels::rowHolds(int x, int y, int width, unsigned long rgb) {
  XImage *image = XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(width), 1, AllPlanes, ZPixmap);
  if (!image) return false;
  bool found = false;
  // The mask keeps the low 24 bits, so higher bits cannot spoil a match.
  for (int i = 0; i < width && !found; ++i) found = (XGetPixel(image, i, 0) & 0xffffff) == rgb;
  XDestroyImage(image);
  return found;
}

}  // namespace bench
