#include "engine/ahead_output.h"

#include "shared/stream_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include "output/host_signals.h"
#endif

namespace duet::audio {
namespace {

// How often a full queue is looked at again, at most: the mix takes a
// device block at a time, and a queue that has just lost one is refilled
// this soon.
constexpr double kLongestNap = 0.002;
constexpr double kShortestNap = 0.0005;
// Paced, the takes are looked at this often at least, so the next one is
// foreseen from the newest.
constexpr auto kLongestPacedNap = std::chrono::milliseconds(1);

// Paced, the queue primes on one device block, and holds at most the
// device blocks due within the lead and one more, and a chunk.
uint32_t primingFrames(const AheadOutput::Shape& shape, uint32_t lead) {
  return shape.deviceFrames ? shape.deviceFrames : lead;
}
uint32_t capacityFor(const AheadOutput::Shape& shape, uint32_t chunk, uint32_t lead) {
  if (!shape.deviceFrames) return lead + chunk;
  return ((lead + shape.deviceFrames - 1) / shape.deviceFrames + 2) * shape.deviceFrames + chunk;
}

}  // namespace

AheadOutput::AheadOutput(const Shape& shape, uint32_t chunk, uint32_t lead)
    : source_(shape.fill, shape.user, shape.channels, shape.blockFrames, shape.rate, shape.outputRate),
      queue_(capacityFor(shape, chunk, lead), primingFrames(shape, lead)),
      chunk_(chunk),
      outputRate_(double(shape.outputRate)),
      left_(chunk),
      right_(chunk) {
  if (shape.deviceFrames) pacer_.emplace(shape.deviceFrames, shape.outputRate, lead);
}

#ifdef __EMSCRIPTEN__
// A page has no threads: its mix asks the program's callback itself
// (DuetAudio_OpenOutput).
std::shared_ptr<AheadOutput> AheadOutput::start(const Shape&) { return nullptr; }
#else
std::shared_ptr<AheadOutput> AheadOutput::start(const Shape& shape) {
  // One of the callback's blocks at the mixer's rate, rounded up.
  const auto chunk = uint32_t(std::ceil(double(shape.blockFrames) * double(shape.outputRate) / double(shape.rate)));
  const uint32_t lead = std::max(shape.leadFrames, chunk);
  std::shared_ptr<AheadOutput> output;
  try {
    output.reset(new AheadOutput(shape, chunk, lead));
    // The thread holds the output until it ends, however it is closed.
    startWithHostSignalsHeld([&] { std::thread([held = output] { held->run(); }).detach(); });
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::system_error&) {
    return nullptr;
  }
  return output;
}
#endif

void AheadOutput::run() {
  thread_ = std::this_thread::get_id();
  onStreamThread = true;
  if (pacer_)
    runPaced();
  else
    runToLead();
  finished_.store(true, std::memory_order_release);
}

// Rendered by hand: the queue is kept holding the lead.
void AheadOutput::runToLead() {
  while (!stop_.load(std::memory_order_acquire)) {
    const uint32_t queued = queue_.queued();
    if (queued < queue_.lead()) {
      renderChunk();
      continue;
    }
    const double over = double(queued - queue_.lead() + 1) / outputRate_;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(over, kShortestNap, kLongestNap)));
  }
}

// Each take seen adapts the cushion; the frames due within it are
// rendered, and the thread sleeps until more are due or the next take may
// have come.
void AheadOutput::runPaced() {
  using Clock = LeadPacer::Clock;
  while (!stop_.load(std::memory_order_acquire)) {
    pacer_->took(queue_.lastTake(), queue_.misses());
    const Clock::time_point now = Clock::now();
    if (queue_.written() < pacer_->wanted(now)) {
      renderChunk();
      pacer_->pushed(queue_.written(), Clock::now());
      continue;
    }
    const auto until = std::min(pacer_->nextRise(now), now + kLongestPacedNap);
    std::this_thread::sleep_until(until);
    pacer_->woke(Clock::now() - until, until);
  }
}

// The callback's blocks as the source asks for them; a close inside it
// leaves the chunk unqueued.
void AheadOutput::renderChunk() {
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  source_.addTo(left_.data(), right_.data(), int(chunk_));
  if (!stop_.load(std::memory_order_acquire)) queue_.push(left_.data(), right_.data(), chunk_);
}

// Inside the callback the call under way is the last; anywhere else the
// close returns once it is over, even after a close from inside it (whose
// caller may be about to free what the callback uses), but for another
// stream's thread (shared/stream_thread.h).
void AheadOutput::close(int fadeFrames) {
  const bool first = !closed_.exchange(true, std::memory_order_acq_rel);
  stop_.store(true, std::memory_order_release);
  if (first) queue_.fadeOut(fadeFrames);
  if (std::this_thread::get_id() == thread_ || onStreamThread) return;
  while (!finished_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace duet::audio
