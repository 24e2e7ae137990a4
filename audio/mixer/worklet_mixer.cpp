// The mixer of a browser page's audio worklet: a WebAssembly module of its
// own (duet-mixer.wasm), instantiated by the worklet's processor
// (output/web_audio_worklet.js) on the browser's audio thread, where it
// renders the voices one render quantum at a time. The page's program
// relays everything to it in messages (shared/voice_relay.h): voices'
// settings, the sounds they play (a copy of each), retirements, the
// limiter switch, and the application's own sound, rendered ahead on the
// page's thread and queued here. Its reports go back the same way.
//
// Thread: every call comes from the processor, on the audio thread; the
// module has no other thread, so the mixer's two sides (caller's and
// audio) take turns on this one.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "mixer/callback_source.h"
#include "mixer/mixer.h"
#include "mixer/sound_queue.h"
#include "shared/worklet_wire.h"

namespace duet::audio {
namespace {

// A render quantum of Web Audio: the processor's block, always.
constexpr uint32_t kQuantum = 128;

struct Retired {
  std::unique_ptr<DecodedSound> sound;
  uint64_t blockMark;
};

struct WorkletMixer {
  WorkletMixer(int voices, int rate)
      : mixer(voices, rate),
        out(size_t(kQuantum) * 2),
        sent(size_t(voices)),
        sentEnded(size_t(voices)),
        rows(size_t(voices) * wire::kReportFields),
        appSound(readQueue, this, 2, kQuantum, rate, rate) {}

  static void readQueue(void* self, float* samples, uint32_t frames, int) {
    static_cast<WorkletMixer*>(self)->queue.read(samples, frames);
  }

  // A retired sound goes once no voice reads it and a block has seen every
  // stop posted before its retirement.
  void freeRetired() {
    const uint64_t blocks = mixer.blocksRendered();
    std::erase_if(retired, [blocks](const Retired& r) {
      return blocks >= r.blockMark + 1 && r.sound->mixerReaders.load(std::memory_order_relaxed) == 0;
    });
  }

  Mixer mixer;
  std::unordered_map<uint32_t, std::unique_ptr<DecodedSound>> sounds;
  std::vector<Retired> retired;
  SampleBuffer staging;    // the next sound's samples, as they come
  std::vector<float> out;  // a quantum, interleaved
  std::vector<VoiceReport> sent;
  std::vector<uint64_t> sentEnded;
  std::vector<double> rows;
  double voiceRow[wire::kVoiceFields] = {};  // the next voice's settings, as they come
  SoundQueue queue;
  CallbackSource appSound;
  bool appSoundOn = false;
};

std::unique_ptr<WorkletMixer> worklet;

// The page's engine sends its settings finite, but nothing non-finite may
// reach the mix, whoever posted to the processor: NaN and infinities are
// taken as 0, as the channel calls take them.
float finiteOr0(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace
}  // namespace duet::audio

using duet::audio::finiteOr0;
using duet::audio::worklet;

extern "C" {

// The mixer, `voices` channels at the context's rate. 0 when it cannot be
// made (no memory).
EMSCRIPTEN_KEEPALIVE int duet_worklet_start(int voices, int rate) {
  if (voices < 1 || rate < 1) return 0;
  worklet = std::make_unique<duet::audio::WorkletMixer>(voices, rate);
  return 1;
}

// Where the next sound's `floats` samples are to be written (null: no
// memory); duet_worklet_sound then takes them.
EMSCRIPTEN_KEEPALIVE float* duet_worklet_staging(uint32_t floats) {
  duet::audio::SampleBuffer& staging = worklet->staging;
  staging = duet::audio::SampleBuffer();
  if (!staging.reserve(floats)) return nullptr;
  staging.setSize(floats);
  std::fill(staging.data(), staging.data() + floats, 0.0f);
  return staging.data();
}

EMSCRIPTEN_KEEPALIVE void duet_worklet_sound(uint32_t id, uint32_t frames, int channels, int rate) {
  using namespace duet::audio;
  const size_t floats = size_t(frames) * size_t(channels);
  if (channels < 1 || channels > 2 || worklet->staging.size() != floats) return;
  worklet->sounds[id] =
      std::make_unique<DecodedSound>(std::move(worklet->staging), SoundFormat{frames, channels, rate});
  worklet->staging = {};
}

EMSCRIPTEN_KEEPALIVE void duet_worklet_retire(uint32_t id) {
  auto found = worklet->sounds.find(id);
  if (found == worklet->sounds.end()) return;
  worklet->retired.push_back({std::move(found->second), worklet->mixer.blocksRendered()});
  worklet->sounds.erase(found);
}

// Where the next voice's settings are written, a row of
// shared/worklet_wire.h's VoiceField places; duet_worklet_voice then takes
// them. A sound 0 (or one not sent) plays nothing. The serial comes as a
// double, which holds every serial a 32-bit handle carries exactly.
EMSCRIPTEN_KEEPALIVE double* duet_worklet_voice_row() { return worklet->voiceRow; }

EMSCRIPTEN_KEEPALIVE void duet_worklet_voice() {
  using namespace duet::audio;
  using namespace duet::audio::wire;
  const double* row = worklet->voiceRow;
  const int voice = int(row[kVoiceIndex]);
  if (voice < 0 || voice >= worklet->mixer.voiceCount()) return;
  VoiceProps props;
  props.serial = uint64_t(row[kVoiceSerial]);
  auto found = worklet->sounds.find(uint32_t(row[kVoiceSound]));
  props.sound = found == worklet->sounds.end() ? nullptr : found->second.get();
  props.volume = finiteOr0(float(row[kVoiceVolume]));
  props.pan = finiteOr0(float(row[kVoicePan]));
  props.frequency = finiteOr0(float(row[kVoiceFrequency]));
  props.seekFrame = uint32_t(row[kVoiceSeekFrame]);
  props.seekSerial = uint32_t(row[kVoiceSeekSerial]);
  const int flags = int(row[kVoiceFlags]);
  props.paused = flags & kPaused;
  props.looping = flags & kLooping;
  props.stopping = flags & kStopping;
  worklet->mixer.post(voice, props);
}

// The rows' layout (shared/worklet_wire.h), to be compared with the page's.
EMSCRIPTEN_KEEPALIVE const int* duet_worklet_wire_layout() { return duet::audio::wire::kLayout; }
EMSCRIPTEN_KEEPALIVE int duet_worklet_wire_layout_length() { return duet::audio::wire::kLayoutLength; }

EMSCRIPTEN_KEEPALIVE void duet_worklet_limiter(int enabled) { worklet->mixer.setLimiterEnabled(enabled != 0); }
EMSCRIPTEN_KEEPALIVE void duet_worklet_master(float volume) { worklet->mixer.setMasterVolume(volume); }

// The application's sound in the mix, or out of it; either way the queue
// starts afresh, from frame 0.
EMSCRIPTEN_KEEPALIVE void duet_worklet_application_sound(int on) {
  auto& w = *worklet;
  if (bool(on) == w.appSoundOn) return;
  w.appSoundOn = on != 0;
  w.queue.restart();
  w.mixer.setSource(w.appSoundOn ? &w.appSound : nullptr);
}

// Where the next `frames` frames of the application's sound are written
// (interleaved stereo; null when the queue has no room for them), and
// queueing them.
EMSCRIPTEN_KEEPALIVE float* duet_worklet_queue_space(uint32_t frames) { return worklet->queue.space(frames); }
EMSCRIPTEN_KEEPALIVE void duet_worklet_queue_commit() { worklet->queue.commit(); }
EMSCRIPTEN_KEEPALIVE double duet_worklet_queue_played() { return double(worklet->queue.played()); }
EMSCRIPTEN_KEEPALIVE double duet_worklet_queue_underruns() { return double(worklet->queue.underruns()); }
EMSCRIPTEN_KEEPALIVE int duet_worklet_application_sound_on() { return worklet->appSoundOn ? 1 : 0; }

// Renders a quantum and returns it interleaved.
EMSCRIPTEN_KEEPALIVE float* duet_worklet_render() {
  auto& w = *worklet;
  w.mixer.render(w.out.data(), duet::audio::kQuantum);
  w.freeRetired();
  return w.out.data();
}

// The reports that changed since they were last taken, as rows in
// duet_worklet_rows(): every change when `positions`, else only those
// of a voice's start, end, state or position serial (a frame moving on
// alone waits for the next call with `positions`). Returns the rows.
EMSCRIPTEN_KEEPALIVE int duet_worklet_reports(int positions) {
  auto& w = *worklet;
  int count = 0;
  for (int v = 0; v < w.mixer.voiceCount(); ++v) {
    const duet::audio::VoiceReport now = w.mixer.report(v);
    const uint64_t ended = w.mixer.endedSerial(v);
    duet::audio::VoiceReport& was = w.sent[size_t(v)];
    const bool changed = now.serial != was.serial || now.seekSerial != was.seekSerial || now.state != was.state ||
                         ended != w.sentEnded[size_t(v)];
    if (!changed && !(positions && now.frame != was.frame)) continue;
    was = now;
    w.sentEnded[size_t(v)] = ended;
    using namespace duet::audio::wire;
    double* row = w.rows.data() + size_t(count++) * kReportFields;
    row[kReportVoice] = v;
    row[kReportSerial] = double(now.serial);
    row[kReportSeekSerial] = now.seekSerial;
    row[kReportFrame] = now.frame;
    row[kReportState] = double(int(now.state));
    row[kReportEndedSerial] = double(ended);
  }
  return count;
}

// The page is closing (the stops came before): the application's sound
// fades out over the voices' ramp, whatever comes in after.
EMSCRIPTEN_KEEPALIVE void duet_worklet_close() { worklet->appSound.fadeOut(worklet->mixer.outputRate() * 5 / 1000); }

// Whether the last quantum was silent: no voice or fade sounding, and the
// application's sound (if any) faded.
EMSCRIPTEN_KEEPALIVE int duet_worklet_silent() {
  const auto& w = *worklet;
  return w.mixer.soundingVoices() == 0 && (!w.appSoundOn || w.appSound.faded());
}

EMSCRIPTEN_KEEPALIVE double* duet_worklet_rows() { return worklet->rows.data(); }
EMSCRIPTEN_KEEPALIVE double duet_worklet_blocks() { return double(worklet->mixer.blocksRendered()); }
EMSCRIPTEN_KEEPALIVE int duet_worklet_sounding() { return worklet->mixer.soundingVoices(); }

}  // extern "C"
