#include "mix_floor.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "mixer/peak_limiter.h"
#include "pipe_mixes.h"

namespace bench {
namespace {

using duet::audio::MixKernels;
using duet::audio::PeakLimiter;
using duet::audio::RampedGains;

constexpr int kBlock = 1024;
constexpr int kOutputRate = 48000;

struct FloorVoice {
  bool playing = false, centre = false, ramping = false;
  int64_t position = 0, step = 0;
  float left = 0, right = 0;
};

// Runs the kernels, or with `rates` counts their groups at the pipes'
// rate instead.
class FloorTarget : public PipeFloorTarget {
 public:
  FloorTarget(const SceneSound &sound, const MixKernels &kernels, const Rates *rates = nullptr)
      : kernels_(kernels), rates_(rates), channels_(sound.channels), limiter_(kOutputRate) {
    // Three seconds of the seamless one, and a frame before: a block's
    // taps (at most four seconds' worth of frames a second) never leave
    // it while each voice comes back a second once past its first.
    const size_t frames = sound.samples.size() / size_t(channels_);
    oneSecond_ = int64_t(frames) << 32;
    data_.assign(sound.samples.end() - channels_, sound.samples.end());
    for (int copy = 0; copy < 3; ++copy) data_.insert(data_.end(), sound.samples.begin(), sound.samples.end());
    data_.insert(data_.end(), sound.samples.begin(), sound.samples.begin() + 4 * channels_);
  }

  void play(int voice, const VoiceSettings &settings) override {
    if (size_t(voice) >= voices_.size()) voices_.resize(size_t(voice) + 1);
    FloorVoice &v = voices_[size_t(voice)];
    v.playing = true;
    v.position = int64_t(1) << 32;
    v.step = int64_t(std::llround(settings.speed * double(oneSecond_) / kOutputRate));
    gains(v, settings.volume, settings.pan);
  }
  void stop(int voice) override { voices_[size_t(voice)].playing = false; }
  void setVolume(int voice, float volume) override {
    FloorVoice &v = voices_[size_t(voice)];
    v.ramping = true;
    if (v.centre) v.left = v.right = volume;
  }

  double kernelNanoseconds() const override { return rates_ ? pipeTsc_ / rates_->tscPerNanosecond : 0; }
  long framesRendered() const override { return framesRendered_; }

  void render(float *out, int frames) override {
    framesRendered_ += frames;
    const MixKernels &k = kernels_;
    k.clearBlock(centre_, frames);
    bool sides = false;
    for (FloorVoice &v : voices_) {
      if (!v.playing) continue;
      const float *data = data_.data() + channels_;
      const bool needsSides = channels_ == 2 || v.ramping || !v.centre;
      if (needsSides && !sides) {
        k.clearBlock(left_, frames);
        k.clearBlock(right_, frames);
        sides = true;
      }
      if (rates_ && counted(v, frames)) {
        v.ramping = false;
      } else if (channels_ == 2) {
        k.resampleAddStereo(data, v.position, v.step, v.left, v.right, left_, right_, frames);
      } else if (v.ramping) {
        const RampedGains ramp{v.left, -0.0001f, v.right, 0.0001f, 0};
        k.resampleAddRamped(data, v.position, v.step, ramp, left_, right_, frames);
        v.ramping = false;
      } else if (v.centre) {
        k.resampleAddCentre(data, v.position, v.step, v.left, centre_, frames);
      } else {
        k.resampleAddMono(data, v.position, v.step, v.left, v.right, left_, right_, frames);
      }
      v.position += v.step * frames;
      if (v.position >= oneSecond_ + (int64_t(1) << 32)) v.position -= oneSecond_;
    }
    if (sides)
      k.addCentre(centre_, left_, right_, frames);
    else
      k.spreadCentre(centre_, left_, right_, frames);
    limiter_.processInterleaved(k, left_, right_, out, frames);
  }

 private:
  static void gains(FloorVoice &v, float volume, float pan) {
    v.centre = pan == 0.0f;
    v.left = volume * std::sqrt(0.5f * (1.0f - pan));
    v.right = volume * std::sqrt(0.5f * (1.0f + pan));
    if (v.centre) v.left = v.right = volume;
  }

  // Adds the pipes' cycles of the voice's groups where its run takes one
  // of the AVX-512 forms; false where it takes another table's kernel.
  bool counted(const FloorVoice &v, int frames) {
    const KernelForm form = avx512FormOf(channels_, v.step);
    if (form == KernelForm::kOther) return false;
    const KernelPut put = v.ramping ? KernelPut::kRamped : v.centre ? KernelPut::kCentre : KernelPut::kSides;
    // Stereo voices add into both sides, whatever their gains.
    const int putIndex = channels_ == 2 ? int(KernelPut::kSides) : int(put);
    pipeTsc_ += double((frames + 15) / 16) * rates_->tscPerGroup[int(form)][putIndex];
    return true;
  }

  const MixKernels &kernels_;
  const Rates *rates_;
  double pipeTsc_ = 0;
  long framesRendered_ = 0;
  const int channels_;
  int64_t oneSecond_ = 0;
  std::vector<float> data_;
  std::vector<FloorVoice> voices_;
  PeakLimiter limiter_;
  alignas(64) float left_[kBlock], right_[kBlock], centre_[kBlock];
};

}  // namespace

std::unique_ptr<MixTarget> makeFloorTarget(const SceneSound &sound, const MixKernels &kernels) {
  return std::make_unique<FloorTarget>(sound, kernels);
}

PipeFloorTarget::Rates PipeFloorTarget::measureRates() {
  // Best of many short rounds (a few milliseconds in all): on a shared
  // core fewer left the best of one process 10-20 % above another's.
  constexpr int kRounds = 2000;
  Rates rates;
  for (KernelForm form : {KernelForm::kMonoUpToOne, KernelForm::kMonoTwoWindows})
    for (KernelPut put : {KernelPut::kCentre, KernelPut::kSides, KernelPut::kRamped})
      rates.tscPerGroup[int(form)][int(put)] = pipeTscPerGroup(form, put, kRounds);
  for (KernelForm form : {KernelForm::kStereoUpToOne, KernelForm::kStereoAbove})
    rates.tscPerGroup[int(form)][int(KernelPut::kSides)] = pipeTscPerGroup(form, KernelPut::kSides, kRounds);
  rates.tscPerNanosecond = tscPerNanosecond();
  return rates;
}

std::unique_ptr<PipeFloorTarget> makePipeFloorTarget(const SceneSound &sound, const MixKernels &kernels,
                                                     const PipeFloorTarget::Rates &rates) {
  return std::make_unique<FloorTarget>(sound, kernels, &rates);
}

}  // namespace bench
