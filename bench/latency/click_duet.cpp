// Click-to-sound of the real program: mouse presses sent to its window
// through the X server (XTest, as a real pointer's would come), each stamped
// on CLOCK_MONOTONIC just before it is sent, while the stamped capture
// records what the program plays. The press lands in the right half, where
// each press starts a new voice of the right sample; the pauses outlast the
// voice, so every start begins from silence.
//
//   bench_click_duet --x 768 --y 40 --starts 100 --pause 0.8
//
// With --x2 and --y2 the presses alternate between (x, y) and (x2, y2),
// the first one at (x, y): two windows side by side pressed in one run
// (bench/web/press_to_sound.sh), the odd lines of the output the first
// point's, the even ones the second's. The pointer moves to the next point
// right after a press, so no motion comes between a stamp and its press.
//
// With --approach MS the pointer comes to each press as a hand brings it:
// it moves onto the point from 8 pixels away in steps over the last MS
// milliseconds before the press (outside the press's stamp), so the press
// follows motion events, as a person's does.
//
// Needs DISPLAY, the program's window at the screen's top-left corner (no
// window manager) and the pointer free to move.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

#include "bench_clock.h"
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
  const int points[2][2] = {{x, y},
                            {int(bench::argumentOr(argc, argv, "x2", x)), int(bench::argumentOr(argc, argv, "y2", y))}};
  int next = 0;
  const double approach = bench::argumentOr(argc, argv, "approach", 0) / 1000.0;
  // Pointer in place before the schedule, so a press is a press alone.
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XSync(display, False);
  bench::runStartSchedule(
      int(bench::argumentOr(argc, argv, "starts", 100)), 1.0, unsigned(bench::argumentOr(argc, argv, "seed", 1)),
      [display, &points, &next] {
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        next = 1 - next;
        XTestFakeMotionEvent(display, -1, points[next][0], points[next][1], 0);
        XSync(display, False);
      },
      bench::argumentOr(argc, argv, "pause", 0.8),
      [display, &points, &next, approach] {
        if (approach <= 0) return;
        const int steps = 4;
        for (int step = steps; step >= 0; --step) {
          XTestFakeMotionEvent(display, -1, points[next][0] - 2 * step, points[next][1], 0);
          XSync(display, False);
          if (step > 0) bench::sleepUntil(bench::monotonicSeconds() + approach / steps);
        }
      });
  XCloseDisplay(display);
  return 0;
}
