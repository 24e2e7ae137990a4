#include "capture/capture_keeper.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "capture/capture_device.h"
#include "output/host_signals.h"
#include "output/keeper_thread.h"
#include "output/output_device.h"
#include "output/playback_blocks.h"
#include "output/render_turn.h"

namespace duet::audio {
namespace {

// As the output's keeper: quick at first (a server restarting takes a
// moment), then at most 2 s apart.
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(2000);
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// The turn's two sides here: the device delivers while it holds the turn;
// "Clock" stands for nobody (no clock runs for a capture).
constexpr auto kDevice = RenderTurn::Side::Device;
constexpr auto kNobody = RenderTurn::Side::Clock;

}  // namespace

// What the keeper thread and SDL's capture thread use. Shared with the
// keeper thread: a keeper left behind in a frozen server's close still
// holds the device it closes.
struct CaptureKeeper::Shared {
  explicit Shared(const Request& request)
      : request(request), block(size_t(request.blockFrames) * size_t(request.channels)) {}

  const Request request;
  RenderTurn turn;  // the device's while it may deliver
  std::vector<float> block;
  uint32_t gathered = 0;  // frames of the block so far; the capture thread's
  std::atomic<State> state{State::Opening};
  CaptureDevice device;  // the keeper thread's alone

  std::mutex lock;  // never held across an SDL call
  mutable std::condition_variable wake;
  bool stopRequested = false;
  bool firstAttemptDone = false;
  bool keeperDone = false;

  // Told under the lock, and only before close: the caller may free what
  // the callback reads once close has returned, even when this thread is
  // left behind.
  void become(State now) {
    if (state.exchange(now, std::memory_order_acq_rel) == now || !request.notify) return;
    std::lock_guard<std::mutex> held(lock);
    if (!stopRequested) request.notify(request.user, int(now));
  }
  void attempted(State now) {
    become(now);
    {
      std::lock_guard<std::mutex> held(lock);
      firstAttemptDone = true;
    }
    wake.notify_all();
  }
};

namespace {

// SDL's capture thread: gathers what arrives into whole blocks. Real-time
// safe: the block was made before the device opened.
void receive(void* state, const float* samples, uint32_t frames) {
  auto& shared = *static_cast<CaptureKeeper::Shared*>(state);
  if (!shared.turn.enter(kDevice)) return;
  const CaptureKeeper::Request& request = shared.request;
  const size_t channels = size_t(request.channels);
  while (frames > 0) {
    const uint32_t n = std::min(frames, request.blockFrames - shared.gathered);
    std::copy(samples, samples + n * channels, shared.block.begin() + ptrdiff_t(shared.gathered * channels));
    samples += n * channels;
    frames -= n;
    shared.gathered += n;
    if (shared.gathered == request.blockFrames) {
      request.deliver(request.user, shared.block.data(), request.blockFrames, request.channels);
      shared.gathered = 0;
    }
  }
  shared.turn.leave(kDevice);
}

// Records from the device just opened until it is lost (true: closed again)
// or the capture closes (false).
bool recordOnDevice(CaptureKeeper::Shared& shared) {
  shared.gathered = 0;  // the capture thread is not running yet
  if (!shared.turn.handOver(kNobody, kDevice)) return false;
  shared.device.start();
  shared.attempted(CaptureKeeper::State::Running);
  while (!stopRequestedWithin(shared, kWatchInterval)) {
    if (!shared.device.lost()) continue;
    shared.become(CaptureKeeper::State::Lost);
    const bool handedBack = shared.turn.handOver(kDevice, kNobody);
    shared.device.close();
    return handedBack;
  }
  return false;
}

// SDL's blocks: a power of two (as SDL's drivers like them), no shorter
// than the block asked for nor than the process's playback (see
// playback_blocks.h), asked again at each opening.
unsigned deviceFrames(unsigned asked) {
  unsigned frames = 16;
  while (frames < asked || frames < longestPlaybackBlock()) frames *= 2;
  return std::min(frames, 8192u);
}

void keep(std::shared_ptr<CaptureKeeper::Shared> shared) {
  const CaptureKeeper::Request& request = shared->request;
  std::chrono::milliseconds retry = kFirstRetry;
  bool stopping = false;
  while (!stopping) {
    if (shared->device.open(request.device, request.rate, request.channels, deviceFrames(request.blockFrames), receive,
                            shared.get())) {
      retry = kFirstRetry;
      stopping = !recordOnDevice(*shared);
    } else {
      using State = CaptureKeeper::State;
      const State before = shared->state.load(std::memory_order_acquire);
      shared->attempted(before == State::Lost ? State::Lost : State::Missing);
      stopping = stopRequestedWithin(*shared, retry);
      retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
    }
  }
  shared->device.close();
  OutputDevice::forgetCallingThread();
  keeperFinished(*shared);
}

}  // namespace

std::unique_ptr<CaptureKeeper> CaptureKeeper::start(const Request& request) {
  std::shared_ptr<Shared> shared;
  try {
    shared = std::make_shared<Shared>(request);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::unique_ptr<CaptureKeeper> keeper(new CaptureKeeper(shared));
  try {
    startWithHostSignalsHeld([&] { keeper->keeper_ = std::thread(keep, shared); });
  } catch (const std::system_error&) {
    keeper->closed_ = true;
    return nullptr;
  }
  return keeper;
}

CaptureKeeper::State CaptureKeeper::state() const { return shared_->state.load(std::memory_order_acquire); }

void CaptureKeeper::awaitFirstAttempt(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> held(shared_->lock);
  shared_->wake.wait_for(held, limit, [this] { return shared_->firstAttemptDone; });
}

void CaptureKeeper::close(Clock::time_point deadline) {
  if (closed_) return;
  closed_ = true;
  shared_->turn.close();  // waits only for a block being delivered
  stopKeeper(*shared_, keeper_, deadline);
}

}  // namespace duet::audio
