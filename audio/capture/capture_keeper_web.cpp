// A capture in a browser page: the microphone the browser gives, through
// the page's side (capture_keeper_web.js). No thread is made (the page has
// none): getUserMedia's answer, the track's end and every block come in
// the page's own callbacks, on its one thread, and the keeper's calls
// there are what the keeper thread's and SDL's capture thread's are on
// the desktop. The device is asked for once: a refusal (no permission, no
// device) is Missing, and a track that ends is Lost, both for good (asking
// again could put the browser's question to the user over and over).
//
// The page's blocks (the worklet's batches, the processor's buffers) are
// not the asked size, so the keeper gathers them, interleaved, into its own
// block of exactly the asked frames and carries what is left over to the
// next; nothing gathered before a loss is delivered, and nothing at all
// once close has begun.
#include <algorithm>
#include <bit>
#include <vector>

#include <emscripten/emscripten.h>

#include "capture/capture_keeper.h"
#include "output/device_list.h"

// The page's side (capture_keeper_web.js).
extern "C" {
int duet_web_capture_open(const char* device, int rate, int channels, int processorFrames, int batchFrames,
                          void* keeper);
void duet_web_capture_close(int capture);
}

namespace duet::audio {

struct CaptureKeeper::Shared : std::enable_shared_from_this<CaptureKeeper::Shared> {
  explicit Shared(const Request& asked) : request(asked), block(size_t(asked.blockFrames) * size_t(asked.channels)) {}

  void changed(State now);
  float* staging(unsigned frames);
  void take(unsigned frames);

  Request request;
  State state = State::Opening;
  int page = 0;  // the page's number for the capture; 0: the page has none
  bool closed = false;
  std::vector<float> planar;  // one processor block, channel after channel
  std::vector<float> block;   // the block being gathered, interleaved
  unsigned gathered = 0;      // its frames so far
};

namespace {

// The script processor's block: a power of two from 256 to 16384 frames.
// It runs on the page's thread beside the frame loop (and, on the test
// rig, WebGL in software), where the output's processor found blocks of
// 256 or 512 frames late on a loaded machine (web_audio_output.cpp) and
// 1024 frames (21 ms at 48 kHz) holding; a larger block asked for is taken
// whole.
constexpr unsigned kSmallestProcessorBlock = 1024;
constexpr unsigned kLargestProcessorBlock = 16384;

int processorFrames(unsigned blockFrames) {
  return int(std::clamp(std::bit_ceil(blockFrames), kSmallestProcessorBlock, kLargestProcessorBlock));
}

// The worklet's batches: the asked block in whole render quanta, so a
// small block comes as soon as it is heard, and at most 1024 frames (the
// keeper gathers a larger one), one message every 21 ms at 48 kHz.
constexpr unsigned kRenderQuantum = 128;
constexpr unsigned kLargestBatch = 1024;

int workletBatchFrames(unsigned blockFrames) {
  const unsigned quanta = (blockFrames + kRenderQuantum - 1) / kRenderQuantum;
  return int(std::clamp(quanta * kRenderQuantum, kRenderQuantum, kLargestBatch));
}

}  // namespace

void CaptureKeeper::Shared::changed(State now) {
  if (closed || now == state) return;
  state = now;
  // Nothing is delivered across a loss: what was gathered goes.
  gathered = 0;
  if (request.notify) request.notify(request.user, int(now));
}

float* CaptureKeeper::Shared::staging(unsigned frames) {
  planar.resize(size_t(frames) * size_t(request.channels));
  return planar.data();
}

void CaptureKeeper::Shared::take(unsigned frames) {
  // The program's callback may close the capture, and so free the keeper:
  // this one lives until the loop has seen that.
  const std::shared_ptr<Shared> hold = shared_from_this();
  const size_t channels = size_t(request.channels);
  if (closed || state != State::Running || planar.size() < frames * channels) return;
  for (unsigned f = 0; f < frames; ++f) {
    float* frame = block.data() + size_t(gathered) * channels;
    for (size_t c = 0; c < channels; ++c) frame[c] = planar[c * frames + f];
    if (++gathered < request.blockFrames) continue;
    gathered = 0;
    request.deliver(request.user, block.data(), request.blockFrames, request.channels);
    if (closed || state != State::Running) return;
  }
}

std::unique_ptr<CaptureKeeper> CaptureKeeper::start(const Request& request) {
  auto shared = std::make_shared<Shared>(request);
  const int frames = processorFrames(request.blockFrames);
  const int batch = workletBatchFrames(request.blockFrames);
  shared->staging(unsigned(std::max(frames, batch)));
  std::unique_ptr<CaptureKeeper> keeper(new CaptureKeeper(shared));
  // The entry the page's device list gives is the default input.
  const std::string device = request.device == kPageDefaultInput ? std::string() : request.device;
  shared->page = duet_web_capture_open(device.c_str(), request.rate, request.channels, frames, batch, shared.get());
  // No microphone can be asked for here (node; a page that is not a
  // secure context): missing from the start, and told so at once.
  if (shared->page == 0) shared->changed(State::Missing);
  return keeper;
}

CaptureKeeper::State CaptureKeeper::state() const { return shared_->state; }

// The page's answers come in its own callbacks, after this call's caller
// has returned: there is nothing to wait for here.
void CaptureKeeper::awaitFirstAttempt(std::chrono::milliseconds) const {}

uint64_t CaptureKeeper::lost() const { return 0; }

void CaptureKeeper::close(Clock::time_point) {
  if (closed_) return;
  closed_ = true;
  shared_->closed = true;
  if (shared_->page != 0) duet_web_capture_close(shared_->page);
}

}  // namespace duet::audio

// Called by the page's side, on the page's thread, never after close.
namespace {
duet::audio::CaptureKeeper::Shared& keeperAt(void* keeper) {
  return *static_cast<duet::audio::CaptureKeeper::Shared*>(keeper);
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void duet_web_capture_changed(void* keeper, int state) {
  keeperAt(keeper).changed(duet::audio::CaptureKeeper::State(state));
}
EMSCRIPTEN_KEEPALIVE float* duet_web_capture_staging(void* keeper, unsigned frames) {
  return keeperAt(keeper).staging(frames);
}
EMSCRIPTEN_KEEPALIVE void duet_web_capture_take(void* keeper, unsigned frames) { keeperAt(keeper).take(frames); }
}
