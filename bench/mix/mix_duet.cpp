// Our mixer renders the mixing scenes through its own render call, with no
// device: the very function the audio thread runs, on the kernel path the
// processor takes, or on one named with --path (--list-paths names those
// this processor can run, --list-scenes the scenes; --scene NAME renders
// that one alone). Its peak limiter is on, as it ships; --limiter 0
// measures the raw sum (figures as "duet_PATH_unlimited"),
// --limiter-probe 1 runs the limiter probe (limiter_probe.h) alone, and
// --block-costs 1 times a block's own parts and a voice's set-up on the
// path (block_costs.h).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"
#include "block_costs.h"
#include "duet_kernel_paths.h"
#include "figures.h"
#include "limiter_probe.h"
#include "mix_floor.h"
#include "mix_harness.h"
#include "mix_scene.h"
#include "mix_scenes.h"
#include "mixer/kernels/mix_kernels.h"
#include "wav_file.h"

namespace {

using namespace bench;

bool limiterOn = true;

// A system without a device, on the kernel path `path`, holding `sound`;
// the scene's voices are its channels, as the program's presses are.
class DuetTarget : public MixTarget {
 public:
  DuetTarget(const SceneSound &sound, const std::string &path) {
    const std::string file = writeTemporaryWav(sound.samples, sound.channels, sound.rate);
    if (file.empty() || DuetAudio_System_Create(&system_) != DUET_OK ||
        DuetAudio_InitWithoutDevice(system_, kSceneVoices, kOutputRate) != DUET_OK ||
        DuetAudio_SetLimiter(system_, limiterOn) != DUET_OK || !useKernelPath(system_, path) ||
        DuetAudio_System_CreateSound(system_, file.c_str(), DUET_SOFTWARE, nullptr, &sound_) != DUET_OK)
      sound_ = nullptr;
    if (!file.empty()) unlink(file.c_str());
    channels_.resize(kSceneVoices);
  }
  ~DuetTarget() override {
    if (system_) DuetAudio_System_Close(system_);
  }
  DuetTarget(const DuetTarget &) = delete;
  DuetTarget &operator=(const DuetTarget &) = delete;

  bool ready() const { return sound_ != nullptr; }

  // The calls the sound player makes on a press.
  void play(int voice, const VoiceSettings &s) override {
    DUET_CHANNEL *channel = nullptr;
    float frequency = 0.0f;
    DuetAudio_System_PlaySound(system_, DUET_CHANNEL_FREE, sound_, 1, &channel);
    DuetAudio_Channel_GetFrequency(channel, &frequency);
    DuetAudio_Channel_SetFrequency(channel, float(frequency * s.speed));
    DuetAudio_Channel_SetVolume(channel, s.volume);
    DuetAudio_Channel_SetPan(channel, s.pan);
    DuetAudio_Channel_SetMode(channel, DUET_LOOP_NORMAL);
    DuetAudio_Channel_SetPaused(channel, 0);
    channels_[size_t(voice)] = channel;
  }
  void stop(int voice) override { DuetAudio_Channel_Stop(channels_[size_t(voice)]); }
  void setVolume(int voice, float volume) override { DuetAudio_Channel_SetVolume(channels_[size_t(voice)], volume); }
  void update() override { DuetAudio_System_Update(system_); }
  void render(float *out, int frames) override { DuetAudio_Render(system_, out, unsigned(frames)); }

 private:
  DUET_SYSTEM *system_ = nullptr;
  DUET_SOUND *sound_ = nullptr;
  std::vector<DUET_CHANNEL *> channels_;
};

// The scene's floor on the path (mix_floor.h), as "floor_<path>"; on
// the AVX-512 path its floor at the pipes' rate too, as the block's loops
// alone ("floor_loops_<path>", timed) and the kernels' frames at the
// pipes' rate ("pipes_kernels_<path>", counted).
bool measureFloor(const std::string &path, const MixScene &scene, long frames, double minCpuSeconds) {
  for (duet::audio::InstructionSet set : duet::audio::supportedInstructionSets()) {
    if (path != duet::audio::kernelsFor(set).name) continue;
    const duet::audio::MixKernels &kernels = duet::audio::kernelsFor(set);
    const auto target = makeFloorTarget(scene.sound(), kernels);
    measureScene("floor_" + path, scene, *target, frames, minCpuSeconds);
    if (set != duet::audio::InstructionSet::Avx512) return true;
    static const PipeFloorTarget::Rates rates = PipeFloorTarget::measureRates();
    if (rates.tscPerNanosecond <= 0) return true;
    const auto counting = makePipeFloorTarget(scene.sound(), kernels, rates);
    measureScene("floor_loops_" + path, scene, *counting, frames, minCpuSeconds);
    printFigure("pipes_kernels_" + path + "." + scene.name, "ns_per_voice_frame",
                counting->kernelNanoseconds() / (double(counting->framesRendered()) * scene.voices));
    return true;
  }
  std::fprintf(stderr, "duet: no kernel path %s here\n", path.c_str());
  return false;
}

bool measureOne(const std::string &engine, const std::string &path, const MixScene &scene, long frames,
                double minCpuSeconds) {
  DuetTarget target(scene.sound(), path);
  if (!target.ready()) {
    std::fprintf(stderr, "duet: could not set up the engine on path %s\n", path.c_str());
    return false;
  }
  measureScene(engine, scene, target, frames, minCpuSeconds);
  return true;
}

bool measureQuality(const std::string &engine, const std::string &path) {
  SceneSound sine{1, kSampleRate, probeSine()};
  DuetTarget target(sine, path);
  if (!target.ready()) return false;
  target.play(0, VoiceSettings{kProbeSpeed, 1.0f, 0.0f});
  target.update();
  measureProbeQuality(engine, [&target](float *out, int n) { target.render(out, n); });
  return true;
}

// The limiter probe on the processor's path: two voices of the sine at
// volume 1, then both stopped and one at 0.5.
std::vector<float> renderLimiterProbe(bool limited) {
  limiterOn = limited;
  std::vector<float> out;
  DuetTarget target(SceneSound{1, kOutputRate, limiterProbeSine()}, runnableKernelPaths().back());
  if (!target.ready()) return out;
  const auto render = [&target](float *block, int n) { target.render(block, n); };
  target.play(0, VoiceSettings{1.0, 1.0f, 0.0f});
  target.play(1, VoiceSettings{1.0, 1.0f, 0.0f});
  target.update();
  renderBlocks(render, kLimiterLoudFrames, out);
  target.stop(0);
  target.stop(1);
  target.play(2, VoiceSettings{1.0, 0.5f, 0.0f});
  target.update();
  renderBlocks(render, kLimiterQuietFrames, out);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "--list-paths") {
    for (const std::string &path : runnableKernelPaths()) std::printf("%s\n", path.c_str());
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--list-scenes") {
    for (const MixScene &scene : mixScenes())
      std::printf("%s %d %s\n", scene.name.c_str(), scene.voices, scene.description.c_str());
    return 0;
  }
  // The AVX2 mono kernels' form this processor chose (mix_kernels.h),
  // and --avx2-mono-form to run another: under callgrind, whose timing
  // means nothing, the instruction counts take the form chosen natively.
  if (argc > 1 && std::string(argv[1]) == "--avx2-mono-form-chosen") {
    std::printf("%s\n",
                duet::audio::avx2MonoForm() == duet::audio::MonoForm::TwoWindows ? "two_windows" : "frame_by_frame");
    return 0;
  }
  const std::string form = textArgumentOr(argc, argv, "avx2-mono-form", "");
  if (!form.empty())
    duet::audio::useAvx2MonoForm(form == "two_windows" ? duet::audio::MonoForm::TwoWindows
                                                       : duet::audio::MonoForm::FrameByFrame);
  if (argumentOr(argc, argv, "limiter-probe", 0) != 0) {
    measureLimiterProbe("duet", renderLimiterProbe);
    return 0;
  }
  limiterOn = argumentOr(argc, argv, "limiter", 1) != 0;
  // --block-costs 1: what a block costs whatever its voices, and a voice
  // once a pass, part by part, on the path (block_costs.h).
  if (argumentOr(argc, argv, "block-costs", 0) != 0) {
    const std::string path = textArgumentOr(argc, argv, "path", runnableKernelPaths().back());
    for (duet::audio::InstructionSet set : duet::audio::supportedInstructionSets())
      if (path == duet::audio::kernelsFor(set).name) measureBlockCosts("duet_" + path, duet::audio::kernelsFor(set));
    return 0;
  }
  const long frames = long(argumentOr(argc, argv, "seconds", 60.0) * kOutputRate);
  const double minCpuSeconds = argumentOr(argc, argv, "min-cpu-seconds", 0);
  // The kernels the mixer runs on this processor (chosen through CPUID).
  std::printf("duet.kernel %s\n", duet::audio::processorKernels().name);
  const std::string only = textArgumentOr(argc, argv, "scene", "");
  const std::string path = textArgumentOr(argc, argv, "path", runnableKernelPaths().back());
  const std::string engine = "duet_" + path + (limiterOn ? "" : "_unlimited");
  bool ok = true;
  const std::vector<const MixScene *> scenes = scenesNamed(only);
  if (!scenes.empty() && !scenes.front()) {
    std::fprintf(stderr, "duet: no scene named %s\n", only.c_str());
    return 2;
  }
  // --floor 1: the scenes' floors on the path instead (mix_floor.h).
  if (argumentOr(argc, argv, "floor", 0) != 0) {
    for (const MixScene *scene : scenes) ok = measureFloor(path, *scene, frames, minCpuSeconds) && ok;
    return ok ? 0 : 1;
  }
  for (const MixScene *scene : scenes) ok = measureOne(engine, path, *scene, frames, minCpuSeconds) && ok;
  // --quality 0 leaves the probe out (for instruction counts of a scene alone).
  if (argumentOr(argc, argv, "quality", 1) != 0) ok = measureQuality(engine, path) && ok;
  return ok ? 0 : 1;
}
