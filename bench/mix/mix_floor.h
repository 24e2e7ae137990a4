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

// The same scene's floor at the vector pipes' rate for the AVX-512 loops'
// instruction mixes (pipe_mixes.h): what the kernels' frames would take at
// that rate, which the target counts group by group instead of running
// them, above what the block's own loops take, run as above. render()
// runs the loops alone, a kernel only where the AVX-512 table hands a run
// to another table's (as measured, then).
class PipeFloorTarget : public MixTarget {
 public:
  // The pipes' TSC cycles a group of each form and put take.
  struct Rates {
    double tscPerGroup[5][3] = {};
    double tscPerNanosecond = 0;
  };
  static Rates measureRates();

  virtual double kernelNanoseconds() const = 0;  // at the pipes' rate, so far
  virtual long framesRendered() const = 0;
};

std::unique_ptr<PipeFloorTarget> makePipeFloorTarget(const SceneSound &sound, const duet::audio::MixKernels &kernels,
                                                     const PipeFloorTarget::Rates &rates);

}  // namespace bench
