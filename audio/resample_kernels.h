// The resampler's inner loops: cubic (Catmull-Rom) interpolation of a run
// of frames that lies wholly inside the sound, so no edge checks are
// needed. Audio thread only.
#pragma once

#include <cstdint>

namespace duet::audio {

// Each writes `frames` frames starting at the 32.32 `position` into left (and,
// for stereo, right), advancing by `step`. Every frame read, from
// index - 1 to index + 2 of each position, must lie inside `data`.
void resamplePortableMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resamplePortableStereo(const float* data, int64_t position, int64_t step, float* left, float* right,
                            int frames);

// The same, as fast as this processor allows: SSE2 on x86-64, else the
// portable loops. `right` is unused for mono.
void resampleFastMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);
void resampleFastStereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames);

}  // namespace duet::audio
