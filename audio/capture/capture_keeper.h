// Keeps a capture going whatever becomes of the sound server, on a keeper
// thread of its own that makes every SDL call of the capture, so the
// caller's thread never waits on the server: it opens the device (the
// default one or one by name), watches it every 50 ms, and when SDL
// reports it lost (the server died or was restarted) closes it and opens
// it again, at once and then with backoff (0.1 s, doubling up to 2 s),
// until it opens. A device that is missing from the start is tried the
// same way.
//
// What the device records is handed on in blocks of exactly the asked
// frames, on a delivering thread of the capture's own (SDL's capture
// thread only queues them, so a slow callback never holds it up), from the
// device's opening until close: a block is never cut by a loss (the part
// gathered before is dropped) and never delivered after close returns. A
// callback too slow to keep up loses the oldest blocks (counted): no more
// than two of SDL's blocks' worth wait for it.
//
// In a browser page (capture_keeper_web.cpp) there are no threads: the
// microphone getUserMedia gives, asked for once, and every call of the
// keeper's, the deliveries and the notices included, on the page's own
// thread, in its callbacks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace duet::audio {

class CaptureKeeper {
 public:
  // Runs on the delivering thread, once per block of `frames` frames of
  // `channels` interleaved samples (the keeper's own block, which the
  // callback may scribble on: it is filled afresh).
  using Deliver = void (*)(void* user, float* samples, unsigned int frames, int channels);
  using Clock = std::chrono::steady_clock;

  enum class State : int {
    Opening,  // the first attempt is under way
    Running,  // the device is open and records
    Missing,  // no device opened yet; still trying
    Lost,     // the device was lost; trying to open it again
  };

  // Runs on the keeper thread whenever the state changes (not for the
  // first Opening), with the State's number; it may log, not wait.
  using Notify = void (*)(void* user, int state);

  struct Request {
    std::string device;  // SDL's name; empty: the default capture device
    int rate = 48000;
    int channels = 1;
    unsigned blockFrames = 256;
    Deliver deliver = nullptr;
    Notify notify = nullptr;  // may be null
    void* user = nullptr;
  };

  // Starts the keeper thread. Null when no thread or block can be made.
  // Caller's thread.
  static std::unique_ptr<CaptureKeeper> start(const Request& request);
  ~CaptureKeeper() { close(Clock::now()); }
  CaptureKeeper(const CaptureKeeper&) = delete;
  CaptureKeeper& operator=(const CaptureKeeper&) = delete;

  // Any thread.
  State state() const;
  // Waits until the first attempt to open the device is over, or `limit`
  // has passed. Caller's thread.
  void awaitFirstAttempt(std::chrono::milliseconds limit) const;

  // Stops every delivery for good (none begins once this returns; from
  // another thread it waits for the one under way, from inside the
  // callback that one is the last), then gives the keeper thread until
  // `deadline` to close the device; one still closing then (a frozen
  // server) is left to finish on the keeper thread, which owns all it
  // touches. Caller's thread or the callback's; idle the second time.
  void close(Clock::time_point deadline);
  // Any thread: blocks lost because the callback came late.
  uint64_t lost() const;

  struct Shared;

 private:
  explicit CaptureKeeper(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
  std::thread keeper_;
  bool closed_ = false;
};

}  // namespace duet::audio
