#include "capture/capture_keeper.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "capture/block_queue.h"
#include "capture/capture_device.h"
#include "output/host_signals.h"
#include "output/keeper_thread.h"
#include "output/output_device.h"
#include "output/playback_blocks.h"
#include "output/render_turn.h"
#include "shared/stream_thread.h"

namespace duet::audio {
namespace {

// As the output's keeper: quick at first (a server restarting takes a
// moment), then at most 2 s apart.
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(2000);
constexpr auto kWatchInterval = std::chrono::milliseconds(50);
// SDL's blocks are at most this long (deviceFrames below).
constexpr unsigned kLongestDeviceBlock = 8192;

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
      : request(request),
        block(size_t(request.blockFrames) * size_t(request.channels)),
        blocks(block.size(), 2 * burstOf(kLongestDeviceBlock) + 2) {}

  // The stream's blocks in one of SDL's.
  uint32_t burstOf(unsigned deviceFrames) const {
    return (deviceFrames + request.blockFrames - 1) / request.blockFrames;
  }

  const Request request;
  RenderTurn turn;  // the device's while it may deliver
  std::vector<float> block;
  uint32_t gathered = 0;  // frames of the block so far; the capture thread's
  // Whole blocks for the delivering thread, which lets no more than two of
  // SDL's blocks' worth wait (set at each opening).
  BlockQueue blocks;
  std::atomic<uint32_t> backlog{2};
  std::atomic<bool> deliveriesStopped{false};
  std::atomic<bool> deliveriesOver{false};  // the delivering thread has left its loop
  std::atomic<std::thread::id> deliverer{};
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

// SDL's capture thread: gathers what arrives into whole blocks and queues
// them for the delivering thread. Real-time safe: the block and the queue
// were made before the device opened, and nothing here waits.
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
      shared.blocks.push(shared.block.data());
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
// than the block asked for nor than half the process's playback block (see
// playback_blocks.h), asked again at each opening.
unsigned deviceFrames(unsigned asked) {
  unsigned frames = 16;
  while (frames < asked || frames < longestPlaybackBlock() / 2) frames *= 2;
  return std::min(frames, kLongestDeviceBlock);
}

// The delivering thread: hands each queued block to the program, as soon
// as it can (the queue is looked at every quarter block, 0.5 to 2 ms).
void deliverBlocks(std::shared_ptr<CaptureKeeper::Shared> shared) {
  const CaptureKeeper::Request& request = shared->request;
  shared->deliverer.store(std::this_thread::get_id(), std::memory_order_release);
  onStreamThread = true;
  const double quarter = double(request.blockFrames) / double(request.rate) / 4;
  const auto nap = std::chrono::duration<double>(std::clamp(quarter, 0.0005, 0.002));
  while (!shared->deliveriesStopped.load(std::memory_order_acquire)) {
    float* block = shared->blocks.front(shared->backlog.load(std::memory_order_relaxed));
    if (!block) {
      std::this_thread::sleep_for(nap);
      continue;
    }
    request.deliver(request.user, block, request.blockFrames, request.channels);
    shared->blocks.pop();
  }
  shared->deliveriesOver.store(true, std::memory_order_release);
}

void keep(std::shared_ptr<CaptureKeeper::Shared> shared) {
  const CaptureKeeper::Request& request = shared->request;
  std::chrono::milliseconds retry = kFirstRetry;
  bool stopping = false;
  while (!stopping) {
    const unsigned frames = deviceFrames(request.blockFrames);
    shared->backlog.store(2 * shared->burstOf(frames), std::memory_order_relaxed);
    if (shared->device.open(request.device, request.rate, request.channels, frames, receive, shared.get())) {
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
    startWithHostSignalsHeld([&] { std::thread(deliverBlocks, shared).detach(); });
  } catch (const std::system_error&) {
    keeper->closed_ = true;
    return nullptr;
  }
  try {
    startWithHostSignalsHeld([&] { keeper->keeper_ = std::thread(keep, shared); });
  } catch (const std::system_error&) {
    keeper->closed_ = true;
    shared->deliveriesStopped.store(true);
    return nullptr;
  }
  return keeper;
}

CaptureKeeper::State CaptureKeeper::state() const { return shared_->state.load(std::memory_order_acquire); }

void CaptureKeeper::awaitFirstAttempt(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> held(shared_->lock);
  shared_->wake.wait_for(held, limit, [this] { return shared_->firstAttemptDone; });
}

// From inside the program's callback (on the delivering thread) the call
// under way is the last; anywhere else, close returns once it is over.
void CaptureKeeper::close(Clock::time_point deadline) {
  if (closed_) return;
  closed_ = true;
  shared_->deliveriesStopped.store(true, std::memory_order_release);
  shared_->turn.close();  // waits only for SDL's block being queued
  stopKeeper(*shared_, keeper_, deadline);
  if (std::this_thread::get_id() == shared_->deliverer.load(std::memory_order_acquire) || onStreamThread) return;
  while (!shared_->deliveriesOver.load(std::memory_order_acquire))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint64_t CaptureKeeper::lost() const { return shared_->blocks.lost(); }

}  // namespace duet::audio
