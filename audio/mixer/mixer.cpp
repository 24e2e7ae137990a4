// The render loop and how a voice's settings become its state.
#include "mixer/mixer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace duet::audio {
namespace {

// Gain changes ramp over this long: short enough to feel immediate,
// long enough that a full-scale change makes no click.
constexpr int kRampMilliseconds = 5;

}  // namespace

Mixer::Mixer(int voiceCount, int outputRate)
    : voiceCount_(voiceCount),
      outputRate_(outputRate),
      rampFrames_(std::max(1, outputRate * kRampMilliseconds / 1000)),
      links_(new Link[size_t(voiceCount)]),
      endedSerials_(new std::atomic<uint64_t>[size_t(voiceCount)]()),
      voices_(size_t(voiceCount)),
      // Each voice can leave at most one tail per block; tails last 5 ms,
      // so twice the voices covers blocks down to a few ms.
      fades_(size_t(voiceCount) * 2),
      scratch_(std::make_unique<MixScratch>()),
      kernels_(&processorKernels()),
      limiter_(outputRate) {}

void Mixer::render(float* out, uint32_t frames) {
  const MixKernels& kernels = *kernels_.load(std::memory_order_acquire);
  for (int v = 0; v < voiceCount_; ++v) {
    Link& link = links_[size_t(v)];
    if (link.mailbox.fetch()) apply(voices_[size_t(v)], link.mailbox.current());
  }
  followLimiterSwitch();
  sourceBlocks_.fetch_add(1, std::memory_order_seq_cst);
  CallbackSource* source = source_.load(std::memory_order_seq_cst);
  for (uint32_t done = 0; done < frames;) {
    const int n = int(std::min<uint32_t>(kChunkFrames, frames - done));
    mixChunk(kernels, source, out + size_t(done) * 2, n);
    done += uint32_t(n);
  }
  sourceBlocks_.fetch_add(1, std::memory_order_release);
  tap_.write(out, frames);
  releaseFadedAppSounds();
  publishReports();
  blocks_.fetch_add(1, std::memory_order_seq_cst);
}

// A switch of the limiter changes the output's delay by its look-ahead,
// so it crossfades rather than cuts: switched off, the limited output
// fades out over one look-ahead while the unlimited mix fades in; switched
// on, the limiter starts afresh (what it held from before is long stale),
// the unlimited mix plays on while the limiter's delay fills, then fades
// out over one look-ahead while the limited output fades in. A new switch
// waits for the crossfade under way to end; one before the first block
// takes effect at once.
void Mixer::followLimiterSwitch() {
  if (crossfading()) return;
  const bool wanted = limiterWanted_.load(std::memory_order_relaxed);
  if (wanted == limiterOn_) return;
  if (wanted) limiter_.reset();
  limiterOn_ = wanted;
  // Before the first block there is nothing to crossfade from.
  if (blocks_.load(std::memory_order_relaxed) != 0) switchFrame_ = 0;
}

void Mixer::setMasterVolume(float volume) {
  const float taken = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  masterWanted_.store(taken, std::memory_order_relaxed);
  if (relay_) relay_->masterVolume(taken);
}

// At 1 and steady (the usual case) it leaves the sum alone, so that the
// mix is the same to the bit as without a master gain.
void Mixer::applyMasterGain(MixScratch& s, int frames) {
  const float wanted = masterWanted_.load(std::memory_order_relaxed);
  if (masterRampLeft_ == 0 && wanted != masterGain_) {
    masterRampLeft_ = rampFrames_;
    masterTarget_ = wanted;
    masterStep_ = (wanted - masterGain_) / float(rampFrames_);
  }
  if (masterRampLeft_ == 0 && masterGain_ == 1.0f) return;
  int i = 0;
  for (; i < frames && masterRampLeft_ > 0; ++i) {
    // The last step lands on the target exactly, whatever the rounding.
    masterGain_ = --masterRampLeft_ == 0 ? masterTarget_ : masterGain_ + masterStep_;
    s.mixLeft[i] *= masterGain_;
    s.mixRight[i] *= masterGain_;
  }
  if (masterGain_ == 1.0f) return;
  for (; i < frames; ++i) {
    s.mixLeft[i] *= masterGain_;
    s.mixRight[i] *= masterGain_;
  }
}

void Mixer::relayTo(VoiceRelay* relay) {
  if (relay_) relay_->attach(nullptr, 0);
  relay_ = relay;
  if (!relay_) return;
  relay_->attach(this, voiceCount_);
  relay_->limiterWanted(limiterWanted_.load(std::memory_order_relaxed));
  relay_->masterVolume(masterWanted_.load(std::memory_order_relaxed));
  if (CallbackSource* source = source_.load(std::memory_order_relaxed)) setSource(source);
}

// The far mixer's reports stand in for this one's: it renders nothing, so
// nothing else writes them.
void Mixer::farReport(int voice, const VoiceReport& report, uint64_t endedSerial) {
  Link& link = links_[size_t(voice)];
  link.written = report;
  link.board.write(report);
  endedSerials_[size_t(voice)].store(endedSerial, std::memory_order_release);
}

void Mixer::farProgress(uint64_t blocks, int sounding) {
  blocks_.store(blocks, std::memory_order_seq_cst);
  sounding_.store(sounding, std::memory_order_release);
}

void Mixer::setSource(CallbackSource* source) {
  if (relay_) {
    auto add = [](void* s, float* left, float* right, int frames) {
      static_cast<CallbackSource*>(s)->addTo(left, right, frames);
    };
    relay_->applicationSound(source ? +add : nullptr, source);
  }
  source_.store(source, std::memory_order_seq_cst);
  const uint64_t blocks = sourceBlocks_.load(std::memory_order_seq_cst);
  if (blocks % 2 == 0) return;
  while (sourceBlocks_.load(std::memory_order_acquire) == blocks) std::this_thread::yield();
}

bool Mixer::addAppSound(AppSoundQueue* queue) {
  for (std::atomic<AppSoundQueue*>& slot : appSounds_) {
    AppSoundQueue* empty = nullptr;
    if (slot.compare_exchange_strong(empty, queue, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void Mixer::dropAppSounds() {
  for (std::atomic<AppSoundQueue*>& slot : appSounds_)
    if (AppSoundQueue* queue = slot.exchange(nullptr, std::memory_order_acq_rel)) queue->release();
}

void Mixer::addAppSounds(float* left, float* right, int frames) {
  for (std::atomic<AppSoundQueue*>& slot : appSounds_)
    if (AppSoundQueue* queue = slot.load(std::memory_order_acquire)) queue->addTo(left, right, frames);
}

// After the block's last read of them: a queue released is never touched
// again here.
void Mixer::releaseFadedAppSounds() {
  for (std::atomic<AppSoundQueue*>& slot : appSounds_) {
    AppSoundQueue* queue = slot.load(std::memory_order_acquire);
    if (queue && queue->faded() && slot.compare_exchange_strong(queue, nullptr, std::memory_order_acq_rel))
      queue->release();
  }
}

void Mixer::mixChunk(const MixKernels& kernels, CallbackSource* source, float* out, int frames) {
  MixScratch& s = *scratch_;
  s.passFrames = frames;
  s.sidesInUse = false;
  kernels.clearBlock(s.mixCentre, frames);
  for (MixVoice& v : voices_)
    if (holdsSound(v) && !mixVoice(v, kernels, s, frames)) finish(v);
  for (int f = 0; f < fadesInUse_; ++f)
    if (holdsSound(fades_[size_t(f)]) && !mixVoice(fades_[size_t(f)], kernels, s, frames)) finish(fades_[size_t(f)]);
  while (fadesInUse_ > 0 && !holdsSound(fades_[size_t(fadesInUse_ - 1)])) --fadesInUse_;
  // The sides and the centre summed, each frame as 0 + the centre where no
  // voice used the sides, which is what the cleared sides would give.
  if (s.sidesInUse)
    kernels.addCentre(s.mixCentre, s.mixLeft, s.mixRight, frames);
  else
    kernels.spreadCentre(s.mixCentre, s.mixLeft, s.mixRight, frames);
  applyMasterGain(s, frames);
  if (source) source->addTo(s.mixLeft, s.mixRight, frames);
  addAppSounds(s.mixLeft, s.mixRight, frames);
  if (crossfading()) {
    limitCrossfading(kernels, s, frames);
    kernels.interleaveClamped(s.mixLeft, s.mixRight, out, frames);
  } else if (limiterOn_) {
    limiter_.processInterleaved(kernels, s.mixLeft, s.mixRight, out, frames);
  } else {
    kernels.interleaveClamped(s.mixLeft, s.mixRight, out, frames);
  }
}

// The pass's frames while a switch crossfades: the limiter runs through
// it either way, and each frame is the limited output and the unlimited
// mix in the crossfade's proportions at that frame.
void Mixer::limitCrossfading(const MixKernels& kernels, MixScratch& s, int frames) {
  limiter_.process(kernels, s.mixLeft, s.mixRight, s.limitedLeft, s.limitedRight, frames);
  const int lookAhead = limiter_.latencyFrames();
  // Switched on, the fade begins once the delay has filled.
  const int fadeStart = limiterOn_ ? lookAhead : 0;
  const int fadeEnd = fadeStart + lookAhead;
  int i = 0;
  for (; i < frames && switchFrame_ < fadeEnd; ++i, ++switchFrame_) {
    const float in = std::clamp(float(switchFrame_ - fadeStart + 1) / float(lookAhead), 0.0f, 1.0f);
    const float limited = limiterOn_ ? in : 1.0f - in;
    s.mixLeft[i] = s.limitedLeft[i] * limited + s.mixLeft[i] * (1.0f - limited);
    s.mixRight[i] = s.limitedRight[i] * limited + s.mixRight[i] * (1.0f - limited);
  }
  // Past the crossfade's end the pass is the side switched to alone: the
  // unlimited mix is in place already, the limited output goes in.
  if (limiterOn_) {
    std::copy(s.limitedLeft + i, s.limitedLeft + frames, s.mixLeft + i);
    std::copy(s.limitedRight + i, s.limitedRight + frames, s.mixRight + i);
  }
  if (switchFrame_ == fadeEnd) switchFrame_ = -1;
}

void Mixer::publishReports() {
  int sounding = 0;
  for (int index = 0; index < voiceCount_; ++index) {
    const MixVoice& v = voices_[size_t(index)];
    // The report's fields as values, not a struct on the stack: compared
    // field by field with the last one written, the compiler would read
    // two of them back as one, which waits for both stores.
    uint32_t frame = 0;
    if (holdsSound(v)) {
      const int64_t position = v.position >> 32;
      frame = uint32_t(std::clamp<int64_t>(position, 0, int64_t(playableFrames(*v.sound)) - 1));
    }
    // Written only when it says something new: most channels of a system
    // hold a voice that ended long ago, or none.
    Link& link = links_[size_t(index)];
    VoiceReport& written = link.written;
    if (v.serial != written.serial || v.seekSerial != written.seekSerial || frame != written.frame ||
        v.state != written.state) {
      const bool ended =
          v.state == PlayState::Stopped && (written.state != PlayState::Stopped || v.serial != written.serial);
      written.serial = v.serial;
      written.seekSerial = v.seekSerial;
      written.frame = frame;
      written.state = v.state;
      link.board.write(written);
      if (ended) endedSerials_[size_t(index)].store(v.serial, std::memory_order_release);
    }
    if (holdsSound(v) && !(v.paused && isSilent(v))) ++sounding;
  }
  for (int f = 0; f < fadesInUse_; ++f) sounding += holdsSound(fades_[size_t(f)]) ? 1 : 0;
  sounding_.store(sounding, std::memory_order_release);
}

void Mixer::apply(MixVoice& voice, const VoiceProps& props) {
  if (props.serial != voice.serial) {
    // A new voice in the slot: whatever still sounds there fades out
    // on its own while the new one starts.
    if (holdsSound(voice)) {
      spawnFadeTail(voice);
      finish(voice);
    }
    voice = MixVoice{};
    voice.serial = props.serial;
    voice.seekSerial = props.seekSerial;
    if (!props.stopping && props.sound) start(voice, props);
    return;
  }
  if (voice.state != PlayState::Playing) return;
  if (props.stopping) {
    voice.state = PlayState::Stopping;
    rampTo(voice, 0.0f, 0.0f, rampFrames_);
    return;
  }
  if (props.seekSerial != voice.seekSerial) seek(voice, props);
  configure(voice, props, false);
}

void Mixer::start(MixVoice& voice, const VoiceProps& props) {
  voice.sound = props.sound;
  voice.sound->mixerReaders.fetch_add(1, std::memory_order_relaxed);
  voice.state = PlayState::Playing;
  voice.position = int64_t(props.seekFrame) << 32;
  if (isStream(*voice.sound)) voice.streamBase = ringOf(*voice.sound).firstStreamBase();
  // Only a start at the sound's own beginning may begin at full gain:
  // anywhere else the first frame could be far from zero.
  configure(voice, props, props.seekFrame == 0);
}

// The settings arrive finite: the channel calls turn NaN and infinities into
// 0 before they store them, so they are checked there once, not again on the
// audio thread.
void Mixer::configure(MixVoice& voice, const VoiceProps& props, bool jump) {
  // A stream plays forward only: its decoder reads the file forward. A
  // negative frequency holds it still and silent, as 0 does.
  const bool streamBackwards = props.sound && isStream(*props.sound) && props.frequency < 0.0f;
  const float frequency = streamBackwards ? 0.0f : props.frequency;
  double ratio = std::clamp(double(frequency) / outputRate_, -double(kMaxRateRatio), double(kMaxRateRatio));
  voice.step = int64_t(std::llround(ratio * double(kFixedOne)));
  voice.looping = props.looping;
  voice.paused = props.paused;

  const float volume = std::clamp(props.volume, 0.0f, 1.0f);
  const float pan = std::clamp(props.pan, -1.0f, 1.0f);
  const bool audible = !props.paused && frequency != 0.0f;
  const float left = audible ? volume * std::min(1.0f, 1.0f - pan) : 0.0f;
  const float right = audible ? volume * std::min(1.0f, 1.0f + pan) : 0.0f;
  if (jump)
    jumpTo(voice, left, right);
  else
    rampTo(voice, left, right, rampFrames_);
}

// A position change crossfades: the old place fades out as a tail while
// the voice fades in at the new one. A stream moves to a new ring filled
// from the new place; the tail reads on from the old ring.
void Mixer::seek(MixVoice& voice, const VoiceProps& props) {
  spawnFadeTail(voice);
  if (props.sound != voice.sound) {
    finish(voice);
    voice.sound = props.sound;
    voice.sound->mixerReaders.fetch_add(1, std::memory_order_relaxed);
    voice.state = PlayState::Playing;
  }
  if (isStream(*voice.sound)) voice.streamBase = ringOf(*voice.sound).firstStreamBase();
  voice.position = int64_t(props.seekFrame) << 32;
  voice.seekSerial = props.seekSerial;
  voice.gain[0] = voice.gain[1] = 0.0f;
  voice.target[0] = voice.target[1] = 0.0f;
  voice.rampLeft = 0;
}

void Mixer::spawnFadeTail(const MixVoice& voice) {
  if (isSilent(voice)) return;  // nothing to fade
  auto slot = std::find_if(fades_.begin(), fades_.end(), [](const MixVoice& f) { return !holdsSound(f); });
  if (slot == fades_.end()) {
    // Pool full (only with blocks far shorter than a fade): cut the
    // quietest tail rather than the new one.
    slot = std::min_element(fades_.begin(), fades_.end(), [](const MixVoice& a, const MixVoice& b) {
      return std::max(a.gain[0], a.gain[1]) < std::max(b.gain[0], b.gain[1]);
    });
    finish(*slot);
  }
  *slot = voice;
  fadesInUse_ = std::max(fadesInUse_, int(slot - fades_.begin()) + 1);
  slot->sound->mixerReaders.fetch_add(1, std::memory_order_relaxed);
  if (slot->state != PlayState::Stopping) {
    slot->state = PlayState::Stopping;
    rampTo(*slot, 0.0f, 0.0f, rampFrames_);
  }
}

void Mixer::finish(MixVoice& voice) {
  voice.state = PlayState::Stopped;
  voice.sound->mixerReaders.fetch_sub(1, std::memory_order_release);
}

}  // namespace duet::audio
