// The press-to-sound workload every engine goes through: a short burst of a
// constant level is started many times, each after a random pause, so that
// the starts fall at random points of the output's block cycle. Each start is
// stamped on CLOCK_MONOTONIC just before and just after the call, and printed
// as "start <before> <after>" for the analysis to line up with the capture.
#pragma once

#include <functional>
#include <vector>

namespace bench {

constexpr int kBurstRate = 48000;  // the burst needs no resampling anywhere
constexpr double kBurstSeconds = 0.05;
constexpr float kBurstLevel = 0.5f;

// The burst as interleaved stereo or as mono frames.
std::vector<float> burstFrames(int channels);

// Waits `leadSeconds`, then makes `starts` calls to `startVoice`, with pauses
// drawn uniformly from `shortestPause` to that plus 0.2 s (by default
// 0.3-0.5 s, long past the burst and any latency). `beforeStart`, when
// given, runs just before each start, outside its stamps.
void runStartSchedule(int starts, double leadSeconds, unsigned seed, const std::function<void()> &startVoice,
                      double shortestPause = 0.3, const std::function<void()> &beforeStart = {});

}  // namespace bench
