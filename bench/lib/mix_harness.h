// The two measurements every offline mixer goes through, the same way:
// throughput of the voice scene, and the SNR of the speed-1.5 sine probe.
#pragma once

#include <functional>
#include <string>

#include "mix_scenes.h"

namespace bench {

// Renders `frames` interleaved stereo frames into `out`.
using RenderBlock = std::function<void(float *out, int frames)>;

// Renders `totalFrames` in 1024-frame blocks (after one untimed warm-up block),
// then goes on until at least `minCpuSeconds` of CPU time are spent, and
// prints the throughput figures under `engine`. A fast mixer renders the
// scene in a few tens of milliseconds, where one burst of load elsewhere
// would move the whole figure; the floor gives every engine the same span.
void measureThroughput(const std::string &engine, int voices, long totalFrames, const RenderBlock &render,
                       double minCpuSeconds = 0);

// Starts the scene's voices on `target`, then measures it as above, the
// scene's changes between blocks timed with the blocks; the figures are
// printed as "<engine>.<scene>.<figure>".
void measureScene(const std::string &engine, const MixScene &scene, MixTarget &target, long totalFrames,
                  double minCpuSeconds);

// Renders 1.1 s of the probe voice, fits the left channel from 0.1 s on (past
// any start ramp) for one second, and prints the SNR against the exact
// 1.5 kHz sine and against the best-fitting one.
void measureProbeQuality(const std::string &engine, const RenderBlock &render);

}  // namespace bench
