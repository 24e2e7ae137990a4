#include "mix_floor.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "mixer/peak_limiter.h"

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

class FloorTarget : public MixTarget {
 public:
  FloorTarget(const SceneSound &sound, const MixKernels &kernels)
      : kernels_(kernels), channels_(sound.channels), limiter_(kOutputRate) {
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

  void render(float *out, int frames) override {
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
      if (channels_ == 2) {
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

  const MixKernels &kernels_;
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

}  // namespace bench
