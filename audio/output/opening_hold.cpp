/*
 * Keeps the flag that a keeper polls before its first device opening.
 */
#include "output/opening_hold.h"

#include <atomic>

namespace duet::audio {
namespace {

std::atomic<bool> openingHeld{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the hold is read from every keeper without a lock");

}  // namespace

// Relaxed order is enough, since the flag publishes no other data.
void setDeviceOpeningHeld(bool held) { openingHeld.store(held, std::memory_order_relaxed); }

bool deviceOpeningHeld() { return openingHeld.load(std::memory_order_relaxed); }

}  // namespace duet::audio
