#include "output/output_keeper.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "output/host_signals.h"
#include "output/keeper_thread.h"
#include "output/opening_hold.h"

namespace duet::audio {
namespace {

using Side = RenderTurn::Side;
using SteadyClock = RenderTurn::Clock;

// Between attempts to open a device: short at first (a server restarting
// takes a moment), then longer, so a machine without sound spends next to
// nothing on it, and a server that comes back is heard within about 2 s.
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(2000);
// How often the keeper asks SDL whether the open device was lost.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

}  // namespace

// What the keeper thread and the device's callback use. Shared between the
// system and the keeper thread: a keeper left behind in a frozen server's
// close still holds the device it closes.
struct OutputKeeper::Shared {
  Shared(int rate, unsigned blockFrames, RenderFunction render, void* user)
      : rate(rate), blockFrames(blockFrames), render(render), user(user) {}

  const int rate;
  const unsigned blockFrames;
  const RenderFunction render;
  void* const user;
  RenderTurn turn;
  std::atomic<const char*> driver{"none"};
  std::atomic<bool> firstAttemptDone{false};
  // Set for each device that takes the turn: its first block fades in.
  std::atomic<bool> fadeIn{false};
  OutputDevice device;  // the keeper thread's alone

  std::mutex lock;  // never held across an SDL call
  std::condition_variable wake;
  bool stopRequested = false;
  bool keeperDone = false;

  void attempted() {
    {
      std::lock_guard<std::mutex> held(lock);
      firstAttemptDone.store(true, std::memory_order_release);
    }
    wake.notify_all();
  }
};

namespace {

// A device's first block fades in from silence, as every voice's start
// does: the mixer goes on mid-waveform from where the clock left its
// voices, and the server starts the new stream from silence. Over the
// whole block rather than the voices' few milliseconds: a server may drop
// the first milliseconds of a new stream, and the step at the first frame
// it plays is then the fade's height there.
void fadeInFromSilence(float* out, uint32_t frames) {
  const float step = 1.0f / float(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const float gain = float(i + 1) * step;
    out[2 * i] *= gain;
    out[2 * i + 1] *= gain;
  }
}

// The device's callback (SDL's audio thread): the mixer's block while the
// device has the turn, silence otherwise. Real-time safe.
void renderFromDevice(void* state, float* out, uint32_t frames) {
  auto& shared = *static_cast<OutputKeeper::Shared*>(state);
  if (!shared.turn.enter(Side::Device)) {
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    return;
  }
  shared.render(shared.user, out, frames);
  if (shared.fadeIn.exchange(false, std::memory_order_relaxed)) fadeInFromSilence(out, frames);
  const auto blockTime =
      std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(double(frames) / shared.rate));
  shared.turn.deviceRendered(blockTime);
  shared.turn.leave(Side::Device);
}

// Plays the mixer on the device just opened until it is lost (true: it is
// closed again and the clock has the turn) or the system closes (false).
bool playOnDevice(OutputKeeper::Shared& shared) {
  // Before the hand-over, whose sequentially consistent exchange the
  // callback's entry reads: its first block with the turn sees the flag.
  shared.fadeIn.store(true, std::memory_order_relaxed);
  if (!shared.turn.handOver(Side::Clock, Side::Device)) return false;
  shared.driver.store(shared.device.driver(), std::memory_order_release);
  shared.device.start();
  shared.attempted();
  while (!stopRequestedWithin(shared, kWatchInterval)) {
    if (!shared.device.lost()) continue;
    shared.driver.store("none", std::memory_order_release);
    const bool handedBack = shared.turn.handOver(Side::Device, Side::Clock);
    shared.device.close();
    return handedBack;
  }
  return false;
}

// Waits before the first opening while openings are held (opening_hold.h),
// never past kLongestOpeningHold from `started`; true when the system
// closes meanwhile. The clock renders the mixer all the while.
bool stopRequestedDuringHold(OutputKeeper::Shared& shared, SteadyClock::time_point started) {
  constexpr auto kLookAgain = std::chrono::milliseconds(1);
  while (deviceOpeningHeld() && SteadyClock::now() - started < kLongestOpeningHold)
    if (stopRequestedWithin(shared, kLookAgain)) return true;
  return false;
}

void keep(std::shared_ptr<OutputKeeper::Shared> shared, SteadyClock::time_point started) {
  std::chrono::milliseconds retry = kFirstRetry;
  bool stopping = stopRequestedDuringHold(*shared, started);
  while (!stopping) {
    if (shared->device.open(shared->rate, shared->blockFrames, renderFromDevice, shared.get())) {
      retry = kFirstRetry;
      stopping = !playOnDevice(*shared);
    } else {
      shared->attempted();
      stopping = stopRequestedWithin(*shared, retry);
      retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
    }
  }
  shared->driver.store("none", std::memory_order_release);
  shared->device.close();
  OutputDevice::forgetCallingThread();
  keeperFinished(*shared);
}

}  // namespace

OutputKeeper::OutputKeeper(std::shared_ptr<Shared> shared, int rate, unsigned blockFrames, RenderFunction render,
                           void* user)
    : shared_(std::move(shared)), clock_(shared_->turn, rate, blockFrames, render, user) {}

std::unique_ptr<OutputKeeper> OutputKeeper::start(int rate, unsigned blockFrames, RenderFunction render, void* user) {
  auto shared = std::make_shared<Shared>(rate, blockFrames, render, user);
  std::unique_ptr<OutputKeeper> keeper(new OutputKeeper(shared, rate, blockFrames, render, user));
  if (!keeper->clock_.start()) {
    keeper->closed_ = true;
    return nullptr;
  }
  try {
    startWithHostSignalsHeld([&] { keeper->keeper_ = std::thread(keep, shared, SteadyClock::now()); });
  } catch (const std::system_error&) {
    shared->turn.close();
    keeper->closed_ = true;
    return nullptr;  // the clock's thread ends on the closed turn and is joined
  }
  return keeper;
}

bool OutputKeeper::deviceRenders() const { return shared_->turn.isTurnOf(Side::Device); }

const char* OutputKeeper::driver() const { return shared_->driver.load(std::memory_order_acquire); }

void OutputKeeper::awaitFirstAttempt(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> held(shared_->lock);
  shared_->wake.wait_for(held, limit, [this] { return shared_->firstAttemptDone.load(std::memory_order_acquire); });
}

void OutputKeeper::close(Clock::time_point deadline) {
  if (closed_) return;
  closed_ = true;
  shared_->turn.close();
  clock_.join();
  stopKeeper(*shared_, keeper_, deadline);
}

}  // namespace duet::audio
