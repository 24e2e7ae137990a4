// A capture in a browser page: there is no capture device to open (the
// page would need the user's leave for a microphone and an audio thread to
// take its blocks on, and has neither here), so a capture is missing from
// the start and stays so; it delivers nothing, and closing it is at once.
// No thread is made: the page has none.
#include "capture/capture_keeper.h"

namespace duet::audio {

struct CaptureKeeper::Shared {};

std::unique_ptr<CaptureKeeper> CaptureKeeper::start(const Request&) {
  return std::unique_ptr<CaptureKeeper>(new CaptureKeeper(std::make_shared<Shared>()));
}

CaptureKeeper::State CaptureKeeper::state() const { return State::Missing; }

void CaptureKeeper::awaitFirstAttempt(std::chrono::milliseconds) const {}

void CaptureKeeper::close(Clock::time_point) { closed_ = true; }

}  // namespace duet::audio
