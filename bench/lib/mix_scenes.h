// The mixing scenes every engine renders, so that no single workload can
// flatter one of them: the project's steady mono voices, stereo voices at
// wide speeds with their own volumes and pans, churn (voices stopped,
// started and turned up or down between every two blocks, those calls
// timed with the blocks), and a few voices, where what a mixer pays once a
// voice or once a block weighs most. Each engine gets the same voices and
// the same changes in the same order (a seeded generator drives them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The sound a scene's voices all play: one second that loops seamlessly.
struct SceneSound {
  int channels = 1;
  int rate = 44100;
  std::vector<float> samples;  // interleaved
};

// What a voice is started with. Pan -1 is left, +1 right.
struct VoiceSettings {
  double speed = 1.0;  // of the sound's own rate
  float volume = 1.0f;
  float pan = 0.0f;
};

// An engine the scenes drive, voice by voice (voice 0 .. voices - 1).
class MixTarget {
 public:
  virtual ~MixTarget() = default;
  // Plays the scene's sound on `voice`, looping; a voice still playing there
  // is stopped first.
  virtual void play(int voice, const VoiceSettings& settings) = 0;
  virtual void stop(int voice) = 0;
  virtual void setVolume(int voice, float volume) = 0;
  // After each block's changes: what a program calls once a frame.
  virtual void update() {}
  virtual void render(float* interleavedStereo, int frames) = 0;
};

// The same numbers in the same order for every engine.
class SceneRandom {
 public:
  explicit SceneRandom(uint64_t seed) : state_(seed) {}
  double uniform();  // in [0, 1)
  double between(double low, double high) { return low + (high - low) * uniform(); }
  int below(int n) { return int(uniform() * n); }

 private:
  uint64_t state_;
};

struct MixScene {
  std::string name;         // for the figures: letters, digits and '_'
  std::string description;  // for the summary
  int voices = 32;
  int soundChannels = 1;
  int soundRate = 44100;
  enum class Speeds { kEven, kEvenInOctaves, kRandom };
  double lowSpeed = 1.0, highSpeed = 1.0;
  Speeds speeds = Speeds::kEven;  // how the voices' speeds spread from low to high
  bool randomGains = false;       // random volumes (0.2-1) and pans, else 1 and centre
  int restartsPerBlock = 0;       // voices stopped and started anew between blocks
  int volumeChangesPerBlock = 0;

  SceneSound sound() const;
  // Starts every voice (untimed).
  void begin(MixTarget& target, SceneRandom& random) const;
  // The changes between two blocks (timed with the blocks).
  void betweenBlocks(MixTarget& target, SceneRandom& random) const;

 private:
  VoiceSettings voiceSettings(int voice, SceneRandom& random) const;
};

// Every scene, the project's own (steady) first.
const std::vector<MixScene>& mixScenes();

// What a benchmark's --scene option names: every scene for "", none for
// "none", else the one of that name, or {nullptr} where there is none.
std::vector<const MixScene*> scenesNamed(const std::string& name);

}  // namespace bench
