/*
 * Holds the table of scenes and drives a MixTarget through one of them. begin() starts the voices,
 * and betweenBlocks() then makes the scene's changes ahead of a block. Both draw from the caller's
 * SceneRandom, whose state moves on with each draw, so an added, dropped or reordered draw changes
 * the workload that follows it.
 */
#include "mix_scenes.h"

#include <cmath>

#include "mix_scene.h"

namespace bench {

double SceneRandom::uniform() {
  // splitmix64: fast, and the same sequence on every machine.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly, so the largest result is just under 1 and below(n) stays
  // under n.
  return double(z >> 11) * 0x1.0p-53;
}

SceneSound MixScene::sound() const {
  SceneSound sound;
  sound.channels = soundChannels;
  sound.rate = soundRate;
  sound.samples = chordSample(soundRate, soundChannels);
  return sound;
}

VoiceSettings MixScene::voiceSettings(int voice, SceneRandom& random) const {
  VoiceSettings settings;
  // Runs from 0 for the first voice to 1 for the last; a lone voice takes 0, hence lowSpeed.
  const double place = voices > 1 ? double(voice) / double(voices - 1) : 0.0;
  switch (speeds) {
    case Speeds::kEven: settings.speed = lowSpeed + (highSpeed - lowSpeed) * place; break;
    // Neighbouring voices differ by an equal ratio: from 0.25 to 4.0, place 0.5 gives 0.25 *
    // 16^0.5 = 1.0. lowSpeed must be above zero.
    case Speeds::kEvenInOctaves: settings.speed = lowSpeed * std::pow(highSpeed / lowSpeed, place); break;
    case Speeds::kRandom: settings.speed = random.between(lowSpeed, highSpeed); break;
  }
  // Drawn after any random speed, volume before pan; this order is part of the sequence.
  if (randomGains) {
    settings.volume = float(random.between(0.2, 1.0));
    settings.pan = float(random.between(-1.0, 1.0));
  }
  return settings;
}

void MixScene::begin(MixTarget& target, SceneRandom& random) const {
  for (int voice = 0; voice < voices; ++voice) target.play(voice, voiceSettings(voice, random));
  target.update();
}

void MixScene::betweenBlocks(MixTarget& target, SceneRandom& random) const {
  for (int i = 0; i < restartsPerBlock; ++i) {
    // The same voice may be drawn twice in one block and is then restarted twice.
    const int voice = random.below(voices);
    target.stop(voice);
    target.play(voice, voiceSettings(voice, random));
  }
  for (int i = 0; i < volumeChangesPerBlock; ++i)
    target.setVolume(random.below(voices), float(random.between(0.2, 1.0)));
  // A scene without changes never calls update() here, so its blocks carry no cost for it.
  if (restartsPerBlock + volumeChangesPerBlock > 0) target.update();
}

const std::vector<MixScene>& mixScenes() {
  using Speeds = MixScene::Speeds;
  // Built on the first call and kept until the program ends, which keeps the pointers from
  // scenesNamed() valid.
  static const std::vector<MixScene> scenes = [] {
    std::vector<MixScene> all;
    MixScene steady;
    steady.name = "steady";
    steady.description = "32 mono 44.1 kHz voices at 0.5-2.0, steady (the project's scene)";
    steady.lowSpeed = 0.5;
    steady.highSpeed = 2.0;
    all.push_back(steady);

    MixScene stereo;
    stereo.name = "stereo";
    stereo.description = "32 stereo 48 kHz voices at 0.25-4.0, random volumes and pans";
    stereo.soundChannels = 2;
    stereo.soundRate = 48000;
    stereo.lowSpeed = 0.25;
    stereo.highSpeed = 4.0;
    stereo.speeds = Speeds::kEvenInOctaves;
    stereo.randomGains = true;
    all.push_back(stereo);

    MixScene churn;
    churn.name = "churn";
    churn.description =
        "32 mono 22.05 kHz voices at random 0.5-2.0; every block 4 stopped and started anew, 8 volume changes";
    churn.soundRate = 22050;
    churn.lowSpeed = 0.5;
    churn.highSpeed = 2.0;
    churn.speeds = Speeds::kRandom;
    churn.randomGains = true;
    churn.restartsPerBlock = 4;
    churn.volumeChangesPerBlock = 8;
    all.push_back(churn);

    for (double speed : {1.0, 1.37}) {
      MixScene few;
      few.name = speed == 1.0 ? "few_speed1" : "few_speed1_37";
      few.description = speed == 1.0 ? "8 mono 44.1 kHz voices at speed 1" : "8 mono 44.1 kHz voices at speed 1.37";
      few.voices = 8;
      few.lowSpeed = few.highSpeed = speed;
      all.push_back(few);
    }
    return all;
  }();
  return scenes;
}

std::vector<const MixScene*> scenesNamed(const std::string& name) {
  std::vector<const MixScene*> named;
  if (name == "none") return named;
  for (const MixScene& scene : mixScenes())
    if (name.empty() || scene.name == name) named.push_back(&scene);
  if (named.empty()) named.push_back(nullptr);
  return named;
}

}  // namespace bench
