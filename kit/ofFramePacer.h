#pragma once
// Holds the loop to the display's refresh rate where the buffer swap does not
// wait for the display (no vertical sync: virtual X servers, some drivers),
// so that an idle program does not spin a core.
//
// The trade-off: deadlines follow the refresh rate the monitor reports, not
// its vertical blank. Where the swap does wait, the deadline has passed by
// the time it returns and the pacer does nothing; a rate reported a little
// high costs an occasional skipped display frame.
//
// Thread safety: one pacer per loop, used by the loop's thread only.
#include <chrono>
#include <functional>

class ofFramePacer {
public:
    using clock = std::chrono::steady_clock;

    static constexpr double fallbackRefreshRate = 60;

    // refreshRate in Hz; 0 or less when the display does not say.
    explicit ofFramePacer(double refreshRate);

    // Called after each swap: waits until the next frame's deadline through
    // waitUpTo, which may return early (an event came) and is called again
    // with what is left, so events are handled as they arrive rather than
    // only after the next swap. waitUpTo answers false when the loop has
    // something to act on before the deadline (a close), which ends the
    // wait at once.
    void waitForNextFrame(const std::function<bool(clock::duration)>& waitUpTo);

    // When the next frame is due, given the previous deadline and the time
    // now. A loop that fell behind starts afresh from now rather than
    // rushing through the frames it missed.
    static clock::time_point nextDeadline(clock::time_point previous, clock::time_point now, clock::duration period);

    clock::duration period() const { return period_; }

private:
    clock::duration period_;
    clock::time_point deadline_;
};
