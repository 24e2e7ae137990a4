// OpenAL Soft renders the voice scene through a loopback device, first with
// its cubic resampler (the peer our mixer is held to), then with linear.
#include <cstdio>
#include <string>
#include <vector>

#include "mix_harness.h"
#include "figures.h"
#include "mix_scene.h"
#include "openal_loopback.h"

namespace {

using namespace bench;

bool renderScene(const std::string &engine, const std::vector<std::string> &resamplerNames,
                 int voices, long frames, double minCpuSeconds) {
  OpenalLoopback openal(kOutputRate);
  if (!openal.ready()) return false;
  int resampler = openal.findResampler(resamplerNames);
  if (resampler < 0) {
    std::fprintf(stderr, "%s: OpenAL Soft has no resampler named %s\n", engine.c_str(),
                 resamplerNames.front().c_str());
    return false;
  }
  std::fprintf(stderr, "%s: resampler \"%s\"\n", engine.c_str(), openal.resamplerName(resampler).c_str());
  ALuint buffer = openal.makeBuffer(sceneSample(), kSampleRate);
  for (int i = 0; i < voices; ++i) openal.playLooping(buffer, sceneSpeed(i, voices), resampler);
  auto render = [&openal](float *out, int n) { openal.render(out, n); };
  measureThroughput(engine, voices, frames, render, minCpuSeconds);

  openal.stopAll();
  openal.playLooping(openal.makeBuffer(probeSine(), kSampleRate), kProbeSpeed, resampler);
  measureProbeQuality(engine, render);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const long frames = long(argumentOr(argc, argv, "seconds", 60.0) * kOutputRate);
  const int voices = int(argumentOr(argc, argv, "voices", kSceneVoices));
  const double minCpuSeconds = argumentOr(argc, argv, "min-cpu-seconds", 0);
  // 1.19 calls its four-point cubic "4-Point Sinc"; later releases "Cubic".
  bool ok = renderScene("openal_cubic", {"cubic", "4-point"}, voices, frames, minCpuSeconds);
  // --linear 0 leaves the linear run out (for instruction counts of cubic alone).
  if (argumentOr(argc, argv, "linear", 1) != 0)
    ok = renderScene("openal_linear", {"linear"}, voices, frames, minCpuSeconds) && ok;
  return ok ? 0 : 1;
}
