// The mixer: its voices, one for each of the system's channels (voice i
// plays what channel i was told), the fade tails of stopped and stolen
// voices, and the render call that the device callback runs. A voice's
// sound has one or two audio channels of its own: "channel" here means the
// system's channel only where it says so.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/cross_thread.h"
#include "shared/output_tap.h"
#include "shared/sound_data.h"
#include "shared/voice_relay.h"
#include "mixer/app_sound_queue.h"
#include "mixer/callback_source.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/peak_limiter.h"
#include "mixer/voice_mixer.h"

namespace duet::audio {

class Mixer final : private RelayHome {
 public:
  Mixer(int voiceCount, int outputRate);

  int voiceCount() const { return voiceCount_; }
  int outputRate() const { return outputRate_; }

  // Caller's thread: hands the newest settings of a channel's voice to the
  // mixer's voice of the same index.
  void post(int voice, const VoiceProps& props) {
    links_[size_t(voice)].mailbox.publish(props);
    if (relay_) relay_->posted(voice, props);
  }
  // Caller's thread: what the mixer last said about that voice.
  VoiceReport report(int voice) const { return links_[size_t(voice)].board.read(); }
  // Caller's thread: the serial (VoiceProps::serial) of the voice in that
  // channel whose report last said it stopped (0: none yet), stored after
  // that report: whether a voice has ended is one load, where reading its
  // report takes a sequence lock's loop, and a search for a free channel
  // asks every one.
  // The serials lie side by side, eight to a cache line, for such a search.
  uint64_t endedSerial(int voice) const { return endedSerials_[size_t(voice)].load(std::memory_order_acquire); }
  // Caller's thread: blocks rendered so far, and voices run in the last.
  uint64_t blocksRendered() const { return blocks_.load(std::memory_order_seq_cst); }
  int soundingVoices() const { return sounding_.load(std::memory_order_acquire); }
  // Any thread: whether the summed voices pass the peak limiter (on from
  // the start); the mixer takes it up at its next block.
  void setLimiterEnabled(bool enabled) {
    limiterWanted_.store(enabled, std::memory_order_relaxed);
    if (relay_) relay_->limiterWanted(enabled);
  }

  // Any thread: a gain over every voice's sound (not the application's
  // own sound), before the limiter: 1 from the start, taken from [0, 1]
  // (NaN is 0), ramped over 5 ms from the next block on as a voice's
  // volume is.
  void setMasterVolume(float volume);
  float masterVolume() const { return masterWanted_.load(std::memory_order_relaxed); }

  // Any thread: the newest frames this mixer (or its far mixer) sent to
  // the output, kept once a reader wants them (OutputTap::want).
  OutputTap& outputTap() { return tap_; }

  // Any thread: the kernel table the next blocks mix through (by default
  // processorKernels()). For the engine's tests and benchmarks, which set
  // one instruction set's kernels against another's.
  void useKernels(const MixKernels& kernels) { kernels_.store(&kernels, std::memory_order_release); }

  // Caller's thread: the application's own sound, added to the voices'
  // sum before the limiter from the next block on (null: none). Returns
  // once no block reads the source set before, which may be freed then:
  // it waits only for a block in progress.
  void setSource(CallbackSource* source);

  // Any thread: a program's sound rendered ahead (mixer/app_sound_queue.h),
  // added to the voices' sum before the limiter from the next block on,
  // beside the others and the source; false when kMaxAppSounds are in the
  // mix already. The mix lets go of one by itself once it has faded out,
  // and says so (AppSoundQueue::released); only then may it be freed.
  static constexpr int kMaxAppSounds = 16;
  bool addAppSound(AppSoundQueue* queue);
  // Caller's thread, once nothing renders any more: lets go of all.
  void dropAppSounds();

  // Caller's thread: the voices render in a far mixer from now on
  // (shared/voice_relay.h), which this one relays every post, source and
  // retirement to and whose reports it serves as its own; it renders
  // nothing itself unless the relay is lost. Null: render here. Set before
  // the first post, and on the caller's thread only (setLimiterEnabled
  // too, then).
  void relayTo(VoiceRelay* relay);
  // Caller's thread: no voice will be started on `sound` again (the
  // engine is about to free it once the mixer is done with it).
  void retiring(const PlayableSound& sound) {
    if (relay_) relay_->retiring(sound);
  }

  // Audio thread: mixes `frames` frames of interleaved stereo into `out`.
  // Real-time safe: no lock, allocation, I/O or print.
  void render(float* out, uint32_t frames);
  // Audio thread: render for an output that is handed a function and its
  // argument (output/output_keeper.h); `mixer` is the Mixer.
  static void renderFor(void* mixer, float* out, uint32_t frames) { static_cast<Mixer*>(mixer)->render(out, frames); }

 private:
  struct Link {
    LatestMailbox<VoiceProps> mailbox;
    ReportBoard board;
    VoiceReport written;  // the audio thread's copy of the board's report
  };

  void apply(MixVoice& voice, const VoiceProps& props);
  void start(MixVoice& voice, const VoiceProps& props);
  void configure(MixVoice& voice, const VoiceProps& props, bool jump);
  void seek(MixVoice& voice, const VoiceProps& props);
  void spawnFadeTail(const MixVoice& voice);
  void finish(MixVoice& voice);
  void followLimiterSwitch();
  void mixChunk(const MixKernels& kernels, CallbackSource* source, float* out, int frames);
  void addAppSounds(float* left, float* right, int frames);
  void releaseFadedAppSounds();
  void limitCrossfading(const MixKernels& kernels, MixScratch& s, int frames);
  bool crossfading() const { return switchFrame_ >= 0; }
  void publishReports();
  void farReport(int voice, const VoiceReport& report, uint64_t endedSerial) override;
  void farProgress(uint64_t blocks, int sounding) override;
  void farOutput(const float* stereo, uint32_t frames) override { tap_.write(stereo, frames); }
  void applyMasterGain(MixScratch& s, int frames);
  void relayLost() override { relay_ = nullptr; }

  const int voiceCount_;
  const int outputRate_;
  const int rampFrames_;
  std::unique_ptr<Link[]> links_;
  std::unique_ptr<std::atomic<uint64_t>[]> endedSerials_;  // one a voice, 0 at first
  std::vector<MixVoice> voices_;                           // one per channel of the system
  std::vector<MixVoice> fades_;                            // tails of voices that a new voice or a seek replaced
  int fadesInUse_ = 0;                                     // fades_ past this hold no sound
  std::unique_ptr<MixScratch> scratch_;
  std::atomic<const MixKernels*> kernels_;
  PeakLimiter limiter_;
  std::atomic<bool> limiterWanted_{true};
  bool limiterOn_ = true;  // audio thread's copy
  std::atomic<float> masterWanted_{1.0f};
  float masterGain_ = 1.0f;    // audio thread's: the gain reached, ramping toward masterWanted_
  float masterTarget_ = 1.0f;  // where the ramp under way ends
  float masterStep_ = 0.0f;    // per frame while a ramp is under way
  int masterRampLeft_ = 0;
  OutputTap tap_;
  // Frames into the crossfade of the last switch of the limiter; -1: none
  // under way.
  int switchFrame_ = -1;
  // The source, and the blocks that read it: the count goes up as a block
  // begins (odd: one is under way) and again as it ends. A block counts
  // itself in before it reads the source, and setSource stores the source
  // before it reads the count, both sequentially consistent, so one of the
  // two always sees the other; setSource then waits for that one block
  // only, however closely the next follows it.
  std::atomic<CallbackSource*> source_{nullptr};
  std::atomic<uint64_t> sourceBlocks_{0};
  std::atomic<AppSoundQueue*> appSounds_[kMaxAppSounds] = {};
  std::atomic<uint64_t> blocks_{0};
  std::atomic<int> sounding_{0};
  VoiceRelay* relay_ = nullptr;
};

}  // namespace duet::audio
