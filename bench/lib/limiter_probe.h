// How an output limiter treats a steady overload, the same way for every
// engine: a 1 kHz sine peaking at 2.0 on both sides (two in-phase voices of
// a full-scale sine) for half a second, then the same sine at 0.5 alone for
// a second and a half. Rendered once with the limiter and once without, in
// 1024-frame blocks at 48 kHz.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

constexpr double kLimiterProbeHz = 1000.0;
constexpr long kLimiterLoudFrames = 24000, kLimiterQuietFrames = 72000;

// Renders the probe scene, with the engine's limiter on or off; interleaved
// stereo, kLimiterLoudFrames + kLimiterQuietFrames frames.
using LimiterProbeRender = std::function<std::vector<float>(bool limited)>;

// The full-scale sine the voices play: one second at 48 kHz, whole periods.
std::vector<float> limiterProbeSine();

// `frames` frames of `render` in 1024-frame blocks, appended to `out`.
void renderBlocks(const std::function<void(float *, int)> &render, long frames, std::vector<float> &out);

// Prints, under `engine`: THD+N of the limited loud part from 0.1 s on, and
// of the unlimited one; the limited loud part's peak; the limited output's
// level against the unlimited one 300 ms after the overload ends, and how
// long after it ends it stays within 0.1 dB of it for good (the whole
// quiet part when it never does). Levels over 10 ms windows of whole
// periods, so a fixed delay between the two does not count.
void measureLimiterProbe(const std::string &engine, const LimiterProbeRender &render);

}  // namespace bench
