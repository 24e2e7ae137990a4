// How a keeper thread (a system's output keeper, a capture's keeper) and
// its owner meet, on what they share: `lock` (never held across an SDL
// call), `wake`, and the flags `stopRequested` (the owner's word) and
// `keeperDone` (the keeper's last). A keeper still inside SDL when its
// owner's deadline passes (a frozen sound server) is left behind, holding
// the shared part, and ends on its own whenever SDL lets it.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

namespace duet::audio {

// Keeper thread: sleeps for `time` unless asked to stop; true when asked.
template <typename Shared>
bool stopRequestedWithin(Shared& shared, std::chrono::steady_clock::duration time) {
  std::unique_lock<std::mutex> held(shared.lock);
  return shared.wake.wait_for(held, time, [&] { return shared.stopRequested; });
}

// Keeper thread, its last act: says it is done.
template <typename Shared>
void keeperFinished(Shared& shared) {
  {
    std::lock_guard<std::mutex> held(shared.lock);
    shared.keeperDone = true;
  }
  shared.wake.notify_all();
}

// Owner: asks the keeper to stop and waits for it until `deadline`; joins
// it when it is done by then, and leaves it behind when not.
template <typename Shared>
void stopKeeper(Shared& shared, std::thread& keeper, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> held(shared.lock);
  shared.stopRequested = true;
  shared.wake.notify_all();
  const bool done = shared.wake.wait_until(held, deadline, [&] { return shared.keeperDone; });
  held.unlock();
  if (done)
    keeper.join();
  else
    keeper.detach();
}

}  // namespace duet::audio
