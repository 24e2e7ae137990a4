// The sound output in a browser page: a Web Audio context at the mixer's
// rate (the browser converts for the device) whose script processor pulls
// one block of the mixer per callback (web_audio_output.js).
//
// Threads. The page has one: its main thread runs the program's frames and
// input events and, between them, the context's callbacks, which render
// the mixer. So nothing waits here, and there is no keeper or clock
// thread: the browser owns the device, and the context is made once and
// never lost. A page may not start sound before a gesture of the user's:
// the context stays suspended, the mixer still, until the first press or
// key, which resumes it; a voice started by that press is heard from its
// first frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace duet::audio {

class WebAudioOutput {
 public:
  // Runs on the page's thread, in the context's callback, once per block.
  using RenderFunction = void (*)(void* user, float* out, uint32_t frames);
  using Clock = std::chrono::steady_clock;

  // Makes the context and its processor, `blockFrames` a block (a power of
  // two from 256 to 16384; others are taken to the nearest). Null when the
  // page has no Web Audio (node, where the unit tests run).
  static std::unique_ptr<WebAudioOutput> start(int rate, unsigned blockFrames, RenderFunction render, void* user);
  ~WebAudioOutput() { close(Clock::now()); }
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  // The callbacks run on the caller's thread, between its calls, so no
  // wait on this thread would ever see one: the engine must not wait for
  // fades to be heard. Closing fades the context out instead.
  bool deviceRenders() const { return false; }
  const char* driver() const { return closed_ ? "none" : "webaudio"; }
  void awaitFirstAttempt(std::chrono::milliseconds) const {}

  // Stops every render for good (the mixer is not called again), fades
  // the context's output out over a few milliseconds of what it already
  // holds, then closes it. Idle the second time. The deadline is met at
  // once: nothing here waits.
  void close(Clock::time_point deadline);

  // The context's callback: renders a block into the output's buffer and
  // returns it (interleaved stereo), or null once closed.
  float* render(uint32_t frames);

 private:
  WebAudioOutput(unsigned blockFrames, RenderFunction render, void* user);

  const RenderFunction render_;
  void* const user_;
  std::vector<float> buffer_;
  int context_ = 0;  // the page's number for the context
  bool closed_ = false;
};

}  // namespace duet::audio
