#include "output/web_audio_output.h"

#include <emscripten/emscripten.h>

#include <bit>

// The page's side (web_audio_output.js).
extern "C" {
int duet_web_audio_open(int rate, int blockFrames, void* output);
void duet_web_audio_close(int context);
}

namespace duet::audio {
namespace {

// A script processor's block sizes: the powers of two from 256 to 16384.
// The block is the system's buffer length (1024 frames unless set), as a
// desktop device's is. The browser holds about two blocks ahead, so the
// block is most of what the page adds to the browser's own press-to-sound
// (bench/web/press_to_sound.sh): 1024 frames gave 82 ms against 46 ms of a
// bare page's AudioBufferSourceNode in the same run, 256 frames 62 against
// 52; but the processor runs on the page's main thread, and on a loaded
// machine (software WebGL, 12 busy cores of 15) blocks of 256 or 512
// frames came late and the browser dropped audio.
constexpr unsigned kSmallestBlock = 256;
constexpr unsigned kLargestBlock = 16384;

unsigned processorBlock(unsigned frames) {
  if (frames <= kSmallestBlock) return kSmallestBlock;
  if (frames >= kLargestBlock) return kLargestBlock;
  const unsigned below = std::bit_floor(frames);
  return frames - below < below * 2 - frames ? below : below * 2;
}

}  // namespace

WebAudioOutput::WebAudioOutput(unsigned blockFrames, RenderFunction render, void* user)
    : render_(render), user_(user), buffer_(size_t(blockFrames) * 2) {}

std::unique_ptr<WebAudioOutput> WebAudioOutput::start(int rate, unsigned blockFrames, RenderFunction render,
                                                      void* user) {
  const unsigned block = processorBlock(blockFrames);
  std::unique_ptr<WebAudioOutput> output(new WebAudioOutput(block, render, user));
  output->context_ = duet_web_audio_open(rate, int(block), output.get());
  if (output->context_ == 0) return nullptr;
  return output;
}

float* WebAudioOutput::render(uint32_t frames) {
  if (closed_ || size_t(frames) * 2 > buffer_.size()) return nullptr;
  render_(user_, buffer_.data(), frames);
  return buffer_.data();
}

void WebAudioOutput::close(Clock::time_point) {
  if (closed_) return;
  closed_ = true;
  duet_web_audio_close(context_);
}

}  // namespace duet::audio

// Called by the context's callback.
extern "C" EMSCRIPTEN_KEEPALIVE float* duet_web_audio_render(void* output, uint32_t frames) {
  return static_cast<duet::audio::WebAudioOutput*>(output)->render(frames);
}
