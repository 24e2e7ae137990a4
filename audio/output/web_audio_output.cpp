#include "output/web_audio_output.h"

#include "shared/worklet_wire.h"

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
void duet_web_audio_voice(int context, const double* row);
void duet_web_audio_limiter(int context, int enabled);
void duet_web_audio_master(int context, float volume);
void duet_web_audio_application_sound(int context, int on, int generation);
void duet_web_audio_queue(int context, const float* frames, uint32_t count);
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

// How far the application's sound is kept ahead of the worklet: from
// about 43 ms at 48 kHz, half as much again each time the worklet found
// too little, up to about 0.34 s (the worklet queues twice that). The
// page's thread renders it between frames and events, so the lead is what
// a long frame may take without a gap; it is also the sound's latency.
constexpr uint32_t kFirstLead = 2048;
constexpr uint32_t kLongestLead = 16384;
// The worklet's quantum: what the lead is counted in.
constexpr uint32_t kQuantumFrames = 128;

}  // namespace

WebAudioOutput::WebAudioOutput(unsigned blockFrames, RenderFunction render, void* user)
    : render_(render), user_(user), buffer_(size_t(blockFrames) * 2), lead_(kFirstLead) {}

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
    const SampleBuffer& samples = decodedOf(sound).samples;
    duet_web_audio_sound(context_, found->second, samples.data(), uint32_t(samples.size()), sound.format.frames,
                         sound.format.channels, sound.format.rate);
  }
  return found->second;
}

void WebAudioOutput::posted(int voice, const VoiceProps& props) {
  if (closed_) return;
  using namespace wire;
  double row[kVoiceFields];
  row[kVoiceIndex] = voice;
  row[kVoiceSerial] = double(props.serial);
  row[kVoiceSound] = props.sound ? soundId(*props.sound) : 0;
  row[kVoiceVolume] = props.volume;
  row[kVoicePan] = props.pan;
  row[kVoiceFrequency] = props.frequency;
  row[kVoiceSeekFrame] = props.seekFrame;
  row[kVoiceSeekSerial] = props.seekSerial;
  row[kVoiceFlags] = (props.paused ? kPaused : 0) | (props.looping ? kLooping : 0) | (props.stopping ? kStopping : 0);
  duet_web_audio_voice(context_, row);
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

void WebAudioOutput::masterVolume(float volume) {
  if (!closed_) duet_web_audio_master(context_, volume);
}

// The worklet plays the application's sound on one timeline from the
// first source on. A source going out was asked to fade before it is taken
// out (the engine's setSource), but nothing rendered the fade while the
// engine waited on this thread: its next 10 ms, the fade among them, are
// queued before the next source's (on the same timeline) or before the
// silence the worklet plays when none follows. Only a source after none
// starts a new timeline (a generation), so that nothing queued is lost.
void WebAudioOutput::applicationSound(AddSound add, void* source) {
  if (addApplicationSound_ && !closed_) queueApplicationSound(kQuantumFrames * 4);
  const bool fresh = !addApplicationSound_;
  addApplicationSound_ = add;
  applicationSource_ = source;
  if (closed_ || !add) return;
  if (fresh) {
    ++generation_;
    queued_ = 0;
    played_ = 0;
    underruns_ = 0;
    duet_web_audio_application_sound(context_, 1, generation_);
  }
  topUp();
}

void WebAudioOutput::queueProgress(double played, double underruns, int generation) {
  if (closed_ || !addApplicationSound_ || generation != generation_) return;
  if (underruns > underruns_) lead_ = std::min(kLongestLead, lead_ + lead_ / 2);
  underruns_ = underruns;
  played_ = int64_t(played);
  topUp();
}

// Keeps the queue `lead_` ahead of what the worklet has played, in whole
// quanta; after a gap that includes the frames of the moments already
// played, which the worklet drops, so the source's own time goes on.
void WebAudioOutput::topUp() {
  const int64_t ahead = queued_ - played_;
  if (ahead + int64_t(kQuantumFrames) > int64_t(lead_)) return;
  const int64_t wanted = int64_t(lead_) - ahead;
  queueApplicationSound(uint32_t((wanted + kQuantumFrames - 1) / kQuantumFrames * kQuantumFrames));
}

// Renders the application's next `frames` frames and sends them.
void WebAudioOutput::queueApplicationSound(uint32_t frames) {
  sides_.assign(size_t(frames) * 2, 0.0f);
  interleaved_.resize(size_t(frames) * 2);
  addApplicationSound_(applicationSource_, sides_.data(), sides_.data() + frames, int(frames));
  for (uint32_t i = 0; i < frames; ++i) {
    interleaved_[2 * size_t(i)] = sides_[i];
    interleaved_[2 * size_t(i) + 1] = sides_[size_t(frames) + i];
  }
  duet_web_audio_queue(context_, interleaved_.data(), frames);
  queued_ += frames;
}

double* WebAudioOutput::reportRows(int rows) {
  rows_.resize(size_t(std::max(rows, 0)) * wire::kReportFields);
  return rows_.data();
}

float* WebAudioOutput::outputFrames(int frames) {
  farOutput_.resize(size_t(std::max(frames, 0)) * 2);
  return farOutput_.data();
}

void WebAudioOutput::takeOutput(int frames) {
  if (home_ && frames > 0 && size_t(frames) * 2 <= farOutput_.size())
    home_->farOutput(farOutput_.data(), uint32_t(frames));
}

void WebAudioOutput::takeReports(int rows, double blocks, int sounding) {
  using namespace wire;
  if (!home_ || size_t(rows) * kReportFields > rows_.size()) return;
  for (int r = 0; r < rows; ++r) {
    const double* row = rows_.data() + size_t(r) * kReportFields;
    VoiceReport report;
    report.serial = uint64_t(row[kReportSerial]);
    report.seekSerial = uint32_t(row[kReportSeekSerial]);
    report.frame = uint32_t(row[kReportFrame]);
    report.state = PlayState(int(row[kReportState]));
    home_->farReport(int(row[kReportVoice]), report, uint64_t(row[kReportEndedSerial]));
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
EMSCRIPTEN_KEEPALIVE void duet_web_audio_queue_progress(void* output, double played, double underruns, int generation) {
  outputAt(output).queueProgress(played, underruns, generation);
}
EMSCRIPTEN_KEEPALIVE double* duet_web_audio_report_rows(void* output, int rows) {
  return outputAt(output).reportRows(rows);
}
EMSCRIPTEN_KEEPALIVE void duet_web_audio_take_reports(void* output, int rows, double blocks, int sounding) {
  outputAt(output).takeReports(rows, blocks, sounding);
}
EMSCRIPTEN_KEEPALIVE float* duet_web_audio_output_frames(void* output, int frames) {
  return outputAt(output).outputFrames(frames);
}
EMSCRIPTEN_KEEPALIVE void duet_web_audio_take_output(void* output, int frames) { outputAt(output).takeOutput(frames); }
EMSCRIPTEN_KEEPALIVE void duet_web_audio_relay_lost(void* output) { outputAt(output).relayLost(); }
// The rows' layout (shared/worklet_wire.h), for the worklet to compare
// with its own.
EMSCRIPTEN_KEEPALIVE const int* duet_web_audio_wire_layout() { return duet::audio::wire::kLayout; }
EMSCRIPTEN_KEEPALIVE int duet_web_audio_wire_layout_length() { return duet::audio::wire::kLayoutLength; }
}
