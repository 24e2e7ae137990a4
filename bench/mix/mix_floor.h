// A scene's floor on a kernel path: the least a mixer can do with that
// path's kernels. Each block, each voice's resampling kernel over the whole
// block (added into the block as the engine's mixer adds it: at the centre,
// on both sides, ramping after a volume change, or stereo) and the block's
// own loops (the clears, the centre's sum, the limiter's peaks, steps and
// gained interleave), and nothing else: no voice set-up, no edges, no
// reports, no calls. Measured as the engine is (measureScene), on the same
// scene, the engine's time over it is how far the engine stands from what
// its kernels allow.
#pragma once

#include <memory>

#include "mix_scenes.h"
#include "mixer/kernels/mix_kernels.h"

namespace bench {

std::unique_ptr<MixTarget> makeFloorTarget(const SceneSound &sound, const duet::audio::MixKernels &kernels);

}  // namespace bench
