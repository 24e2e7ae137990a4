#include "output/web_audio_output.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <bit>

// The page's side (web_audio_output.js).
extern "C" {
int duet_web_audio_open(int rate, int blockFrames, void* output);
int duet_web_audio_has_worklet(int context);
void duet_web_audio_start_worklet(int context, int voices);
void duet_web_audio_sound(int context, uint32_t id, const float* samples, uint32_t floats, uint32_t frames,
                          int channels, int rate);
void duet_web_audio_retire(int context, uint32_t id);
void duet_web_audio_voice(int context, int voice, double serial, uint32_t sound, float volume, float pan,
                          float frequency, uint32_t seekFrame, uint32_t seekSerial, int flags);
void duet_web_audio_limiter(int context, int enabled);
void duet_web_audio_application_sound(int context, int on);
void duet_web_audio_close(int context);
}

namespace duet::audio {
namespace {

// A script processor's block sizes: the powers of two from 256 to 16384.
// The block is the system's buffer length (1024 frames unless set), as a
// desktop device's is. The browser holds about two blocks ahead, so on
// the processor path the block is most of what the page adds to the
// browser's own press-to-sound (bench/web/press_to_sound.sh): 1024 frames
// gave 82 ms against 46 ms of a bare page's AudioBufferSourceNode in the
// same run, 256 frames 62 against 52; but the processor runs on the page's
// main thread, and on a loaded machine (software WebGL, 12 busy cores of
// 15) blocks of 256 or 512 frames came late and the browser dropped audio.
// The worklet has neither cost.
constexpr unsigned kSmallestBlock = 256;
constexpr unsigned kLargestBlock = 16384;

unsigned processorBlock(unsigned frames) {
  if (frames <= kSmallestBlock) return kSmallestBlock;
  if (frames >= kLargestBlock) return kLargestBlock;
  const unsigned below = std::bit_floor(frames);
  return frames - below < below * 2 - frames ? below : below * 2;
}

// A report row's fields, as the worklet writes them (mixer/worklet_mixer.cpp).
constexpr int kRowFields = 6;

}  // namespace

WebAudioOutput::WebAudioOutput(unsigned blockFrames, RenderFunction render, void* user)
    : render_(render), user_(user), buffer_(size_t(blockFrames) * 2), applicationBlock_(size_t(blockFrames) * 2) {}

std::unique_ptr<WebAudioOutput> WebAudioOutput::start(int rate, unsigned blockFrames, RenderFunction render,
                                                      void* user) {
  const unsigned block = processorBlock(blockFrames);
  std::unique_ptr<WebAudioOutput> output(new WebAudioOutput(block, render, user));
  output->context_ = duet_web_audio_open(rate, int(block), output.get());
  if (output->context_ == 0) return nullptr;
  output->relaying_ = duet_web_audio_has_worklet(output->context_) != 0;
  return output;
}

float* WebAudioOutput::render(uint32_t frames) {
  if (closed_ || relaying_ || size_t(frames) * 2 > buffer_.size()) return nullptr;
  render_(user_, buffer_.data(), frames);
  return buffer_.data();
}

void WebAudioOutput::close(Clock::time_point) {
  if (closed_) return;
  closed_ = true;
  home_ = nullptr;
  duet_web_audio_close(context_);
}

// ---- The relay to the worklet ---------------------------------------------

void WebAudioOutput::attach(RelayHome* home, int voices) {
  const bool first = home_ == nullptr && home != nullptr && !closed_;
  home_ = home;
  if (first) duet_web_audio_start_worklet(context_, voices);
}

// Each sound goes across once, before the first post of a voice that
// plays it; the worklet keeps its copy until the sound is retired.
uint32_t WebAudioOutput::soundId(const PlayableSound& sound) {
  if (isStream(sound)) return 0;  // a page decodes every sound whole
  auto [found, fresh] = soundIds_.try_emplace(&sound, nextSoundId_);
  if (fresh) {
    ++nextSoundId_;
    const std::vector<float>& samples = decodedOf(sound).samples;
    duet_web_audio_sound(context_, found->second, samples.data(), uint32_t(samples.size()), sound.format.frames,
                         sound.format.channels, sound.format.rate);
  }
  return found->second;
}

void WebAudioOutput::posted(int voice, const VoiceProps& props) {
  if (closed_) return;
  const uint32_t sound = props.sound ? soundId(*props.sound) : 0;
  const int flags = (props.paused ? 1 : 0) | (props.looping ? 2 : 0) | (props.stopping ? 4 : 0);
  duet_web_audio_voice(context_, voice, double(props.serial), sound, props.volume, props.pan, props.frequency,
                       props.seekFrame, props.seekSerial, flags);
}

void WebAudioOutput::retiring(const PlayableSound& sound) {
  const auto found = soundIds_.find(&sound);
  if (found == soundIds_.end()) return;
  if (!closed_) duet_web_audio_retire(context_, found->second);
  soundIds_.erase(found);
}

void WebAudioOutput::limiterWanted(bool enabled) {
  if (!closed_) duet_web_audio_limiter(context_, enabled ? 1 : 0);
}

void WebAudioOutput::applicationSound(AddSound add, void* source) {
  addApplicationSound_ = add;
  applicationSource_ = source;
  if (!closed_) duet_web_audio_application_sound(context_, add ? 1 : 0);
}

float* WebAudioOutput::renderApplicationSound(uint32_t frames) {
  if (size_t(frames) * 2 > applicationBlock_.size()) applicationBlock_.resize(size_t(frames) * 2);
  std::fill_n(applicationBlock_.begin(), size_t(frames) * 2, 0.0f);
  float* left = applicationBlock_.data();
  if (addApplicationSound_ && !closed_) addApplicationSound_(applicationSource_, left, left + frames, int(frames));
  return left;
}

double* WebAudioOutput::reportRows(int rows) {
  rows_.resize(size_t(std::max(rows, 0)) * kRowFields);
  return rows_.data();
}

void WebAudioOutput::takeReports(int rows, double blocks, int sounding) {
  if (!home_ || size_t(rows) * kRowFields > rows_.size()) return;
  for (int r = 0; r < rows; ++r) {
    const double* row = rows_.data() + size_t(r) * kRowFields;
    VoiceReport report;
    report.serial = uint64_t(row[1]);
    report.seekSerial = uint32_t(row[2]);
    report.frame = uint32_t(row[3]);
    report.state = PlayState(int(row[4]));
    home_->farReport(int(row[0]), report, uint64_t(row[5]));
  }
  home_->farProgress(uint64_t(blocks), sounding);
}

void WebAudioOutput::relayLost() {
  if (!relaying_) return;
  relaying_ = false;
  soundIds_.clear();
  if (home_) home_->relayLost();
  home_ = nullptr;
}

}  // namespace duet::audio

// Called by the context's callbacks and the worklet's messages.
namespace {
duet::audio::WebAudioOutput& outputAt(void* output) { return *static_cast<duet::audio::WebAudioOutput*>(output); }
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE float* duet_web_audio_render(void* output, uint32_t frames) {
  return outputAt(output).render(frames);
}
EMSCRIPTEN_KEEPALIVE float* duet_web_audio_render_application_sound(void* output, uint32_t frames) {
  return outputAt(output).renderApplicationSound(frames);
}
EMSCRIPTEN_KEEPALIVE double* duet_web_audio_report_rows(void* output, int rows) {
  return outputAt(output).reportRows(rows);
}
EMSCRIPTEN_KEEPALIVE void duet_web_audio_take_reports(void* output, int rows, double blocks, int sounding) {
  outputAt(output).takeReports(rows, blocks, sounding);
}
EMSCRIPTEN_KEEPALIVE void duet_web_audio_relay_lost(void* output) { outputAt(output).relayLost(); }
}
