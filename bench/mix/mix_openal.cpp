// OpenAL Soft renders the mixing scenes through a loopback device, first
// with its cubic resampler (the peer our mixer is held to), then the
// project's scene with linear, for reference. --limiter 1 turns its output
// limiter on (figures as "openal_cubic_limited"); --limiter-probe 1 runs
// the limiter probe (limiter_probe.h) alone.
#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"
#include "limiter_probe.h"
#include "mix_harness.h"
#include "mix_scene.h"
#include "mix_scenes.h"
#include "openal_loopback.h"

namespace {

using namespace bench;

// The scene's voices as sources of one buffer, one source a voice.
class OpenalTarget : public MixTarget {
 public:
  OpenalTarget(OpenalLoopback &openal, const MixScene &scene, int resampler) : openal_(openal) {
    const SceneSound sound = scene.sound();
    const ALuint buffer = openal.makeBuffer(sound.samples, sound.rate, sound.channels);
    for (int i = 0; i < scene.voices; ++i) sources_.push_back(openal.newSource(buffer, resampler));
  }
  void play(int voice, const VoiceSettings &s) override {
    OpenalLoopback::playFromStart(sources_[size_t(voice)], s.speed, s.volume, s.pan);
  }
  void stop(int voice) override { alSourceStop(sources_[size_t(voice)]); }
  void setVolume(int voice, float volume) override { alSourcef(sources_[size_t(voice)], AL_GAIN, volume); }
  void render(float *out, int frames) override { openal_.render(out, frames); }

 private:
  OpenalLoopback &openal_;
  std::vector<ALuint> sources_;
};

bool limiterOn = false;

bool renderScenes(const std::string &engine, const std::vector<std::string> &resamplerNames,
                  const std::vector<const MixScene *> &scenes, long frames, double minCpuSeconds, bool quality) {
  OpenalLoopback openal(kOutputRate, limiterOn);
  if (!openal.ready()) return false;
  int resampler = openal.findResampler(resamplerNames);
  if (resampler < 0) {
    std::fprintf(stderr, "%s: OpenAL Soft has no resampler named %s\n", engine.c_str(), resamplerNames.front().c_str());
    return false;
  }
  std::fprintf(stderr, "%s: resampler \"%s\"\n", engine.c_str(), openal.resamplerName(resampler).c_str());
  for (const MixScene *scene : scenes) {
    OpenalTarget target(openal, *scene, resampler);
    measureScene(engine, *scene, target, frames, minCpuSeconds);
    openal.stopAll();
  }
  if (!quality) return true;
  openal.playLooping(openal.makeBuffer(probeSine(), kSampleRate), kProbeSpeed, resampler);
  measureProbeQuality(engine, [&openal](float *out, int n) { openal.render(out, n); });
  return true;
}

// The limiter probe through a loopback device of its own: a centred mono
// source comes out at 0.596 of its gain on each side, so four sources at
// 0.5 / 0.596 sum to 2.0, and one of them alone is 0.5.
std::vector<float> renderLimiterProbe(bool limited) {
  constexpr float kGain = float(0.5 / 0.596);
  std::vector<float> out;
  OpenalLoopback openal(kOutputRate, limited);
  if (!openal.ready()) return out;
  const ALuint sine = openal.makeBuffer(limiterProbeSine(), kOutputRate);
  const auto render = [&openal](float *block, int n) { openal.render(block, n); };
  for (int i = 0; i < 4; ++i) alSourcef(openal.playLooping(sine, 1.0, -1), AL_GAIN, kGain);
  renderBlocks(render, kLimiterLoudFrames, out);
  openal.stopAll();
  alSourcef(openal.playLooping(sine, 1.0, -1), AL_GAIN, kGain);
  renderBlocks(render, kLimiterQuietFrames, out);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argumentOr(argc, argv, "limiter-probe", 0) != 0) {
    measureLimiterProbe("openal", renderLimiterProbe);
    return 0;
  }
  limiterOn = argumentOr(argc, argv, "limiter", 0) != 0;
  const std::string limited = limiterOn ? "_limited" : "";
  const long frames = long(argumentOr(argc, argv, "seconds", 60.0) * kOutputRate);
  const double minCpuSeconds = argumentOr(argc, argv, "min-cpu-seconds", 0);
  const std::string only = textArgumentOr(argc, argv, "scene", "");
  const std::vector<const MixScene *> scenes = scenesNamed(only);
  if (!scenes.empty() && !scenes.front()) {
    std::fprintf(stderr, "openal: no scene named %s\n", only.c_str());
    return 2;
  }
  const bool quality = argumentOr(argc, argv, "quality", 1) != 0;
  bool ok = true;
  // 1.19 calls its four-point cubic "4-Point Sinc"; later releases "Cubic".
  if (argumentOr(argc, argv, "cubic", 1) != 0)
    ok = renderScenes("openal_cubic" + limited, {"cubic", "4-point"}, scenes, frames, minCpuSeconds, quality);
  // Linear, for reference, on the project's scene only; --linear 0 leaves
  // it out (for instruction counts of cubic alone).
  std::vector<const MixScene *> steady;
  for (const MixScene *scene : scenes)
    if (scene == &mixScenes().front()) steady.push_back(scene);
  if (argumentOr(argc, argv, "linear", 1) != 0)
    ok = renderScenes("openal_linear" + limited, {"linear"}, steady, frames, minCpuSeconds, quality) && ok;
  return ok ? 0 : 1;
}
