// Our engine loads sounds from files only, so the benchmarks write their
// sounds to a temporary WAV (float samples: no quantisation in the way).
#pragma once

#include <string>
#include <vector>

namespace bench {

// Writes `samples` (interleaved, `channels` wide) at `rate` to a new file in
// $TMPDIR or /tmp and returns its path, or "" on failure. The caller removes it.
std::string writeTemporaryWav(const std::vector<float> &samples, int channels, int rate);

}  // namespace bench
