// Click-to-sound of the real program: mouse presses sent to its window
// through the X server (XTest, as a real pointer's would come), each stamped
// on CLOCK_MONOTONIC just before it is sent, while the stamped capture
// records what the program plays. The press lands in the right half, where
// each press starts a new voice of the right sample; the pauses outlast the
// voice, so every start begins from silence.
//
//   bench_click_duet --x 768 --y 40 --starts 100 --pause 0.8
//
// Needs DISPLAY, the program's window at the screen's top-left corner (no
// window manager) and the pointer free to move.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

#include "figures.h"
#include "start_schedule.h"

int main(int argc, char **argv) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "click: no X display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "click: the X server has no XTest\n");
    return 1;
  }
  const int x = int(bench::argumentOr(argc, argv, "x", 768));
  const int y = int(bench::argumentOr(argc, argv, "y", 40));
  // Pointer in place before the schedule, so a press is a press alone.
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XSync(display, False);
  bench::runStartSchedule(
      int(bench::argumentOr(argc, argv, "starts", 100)), 1.0, unsigned(bench::argumentOr(argc, argv, "seed", 1)),
      [display] {
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
      },
      bench::argumentOr(argc, argv, "pause", 0.8));
  XCloseDisplay(display);
  return 0;
}
