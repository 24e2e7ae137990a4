// The one mixing workload every engine renders, so that figures compare:
// 32 looping voices of one mono 44.1 kHz sample at speeds spread evenly over
// 0.5 to 2.0, mixed to 48 kHz float stereo in 1024-frame blocks.
#pragma once

#include <vector>

namespace bench {

constexpr int kSceneVoices = 32;
constexpr int kSampleRate = 44100;
constexpr int kOutputRate = 48000;
constexpr int kBlockFrames = 1024;

// Speed of voice `index` of `count`: 0.5 for the first, 2.0 for the last.
double sceneSpeed(int index, int count);

// The looping sample the scene plays: one second of a chord of partials, so
// that every voice reads non-trivial data and no engine can skip silence.
std::vector<float> sceneSample();

// One second of such a chord at `rate`, mono or (channels 2, interleaved)
// stereo with other partials on the right; whole numbers of hertz, so it
// loops without a seam at any rate. sceneSample() is its mono 44.1 kHz one.
std::vector<float> chordSample(int rate, int channels);

// One second of a 1 kHz sine at 44.1 kHz, a whole number of periods, so that
// it loops without a seam: the quality probe plays it at speed 1.5.
std::vector<float> probeSine();

constexpr double kProbeSineHz = 1000.0;
constexpr double kProbeSpeed = 1.5;

}  // namespace bench
