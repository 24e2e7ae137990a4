/*
 * Paces a loop by a running deadline, moved on at each call and waited out through the caller's
 * function.
 */
#include "ofFramePacer.h"

ofFramePacer::ofFramePacer(double refreshRate)
    : period_(std::chrono::duration_cast<clock::duration>(
          std::chrono::duration<double>(1.0 / (refreshRate > 0 ? refreshRate : fallbackRefreshRate)))),
      deadline_(clock::now()) {}

ofFramePacer::clock::time_point ofFramePacer::nextDeadline(clock::time_point previous, clock::time_point now,
                                                           clock::duration period) {
    clock::time_point next = previous + period;
    // With a 16 ms period, previous 100 and now 130 give 130: no wait.
    return next < now ? now : next;
}

void ofFramePacer::waitForNextFrame(const std::function<bool(clock::duration)>& waitUpTo) {
    // Counting from the old deadline, not from now, keeps small late wake-ups from adding up.
    deadline_ = nextDeadline(deadline_, clock::now(), period_);
    for (clock::time_point now = clock::now(); now < deadline_; now = clock::now())
        if (!waitUpTo(deadline_ - now)) return;
}
