// The portable table: every loop as written, for any processor, and the
// reference the faster tables are held to. On x86-64 the build's baseline
// is SSE2, so the compiler vectorises the gain stage and interleave here
// for four lanes; resampling stays scalar, since each frame reads four taps
// at its own index (sse2.cpp says how the vector kernels get round that).
#include "mixer/block_loops.h"
#include "mixer/cubic.h"
#include "mixer/gain_stage.h"
#include "mixer/kernels/kernel_sets.h"
#include "mixer/resample_loop.h"

namespace duet::audio {
namespace {

// The data holds left and right interleaved, so the integer part of the 32.32 position counts
// frames, not floats. At position 5.25 the index is 5 and t is 0.25: the taps are frames 4 to 7,
// which are floats 8 to 15. All four must lie inside the data for each output frame.
void resamplePortableStereo(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  resampleLoop<2, catmullRom>(data, position, step, left, right, frames);
}

// The false rounds each product before its sum, as addSteadyMonoPortable does, so adding while
// resampling gives the bits that resampling into a buffer and then adding would. The two flags
// must change together.
void resampleAddPortableMono(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                             float* mixLeft, float* mixRight, int frames) {
  resampleAddLoop<catmullRom, false>(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
}

void resampleAddPortableCentre(const float* data, int64_t position, int64_t step, float gain, float* mixCentre,
                               int frames) {
  resampleAddCentreLoop<catmullRom, false>(data, position, step, gain, mixCentre, frames);
}

// Frame i takes the gain left + (first + i + 1) * deltaLeft, and likewise on the right. With left
// 0.5, deltaLeft 0.001 and first 64, frame 0 gets 0.565. A run split after n frames continues with
// first raised by n and the starting gains unchanged.
void resampleAddPortableRamped(const float* data, int64_t position, int64_t step, const RampedGains& gains,
                               float* mixLeft, float* mixRight, int frames) {
  resampleAddRampedLoop<catmullRom>(data, position, step, gains, mixLeft, mixRight, frames);
}

void resampleAddPortableStereo(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                               float* mixLeft, float* mixRight, int frames) {
  resampleAddStereoLoop<catmullRom, false>(data, position, step, gainLeft, gainRight, mixLeft, mixRight, frames);
}

}  // namespace

void resamplePortableMono(const float* data, int64_t position, int64_t step, float* left, float* right, int frames) {
  resampleLoop<1, catmullRom>(data, position, step, left, right, frames);
}

// There is no flag for fusing: ramped gains round product and sum apart in the NEON table too,
// which runs this same loop.
void addRampedPortable(const float* in, float* out, int frames, float gain, float delta) {
  addRampedLoop(in, out, frames, gain, delta);
}

void addSteadyStereoPortable(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames,
                             float gainLeft, float gainRight) {
  addSteadyStereoLoop<false>(inLeft, inRight, outLeft, outRight, frames, gainLeft, gainRight);
}

void addSteadyMonoPortable(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                           float gainRight) {
  addSteadyMonoLoop<false>(in, outLeft, outRight, frames, gainLeft, gainRight);
}

// The flag matches addSteadyMonoPortable's, so a frame added singly rounds like one added in a
// run.
void addGainedFramePortable(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight) {
  addGained<false>(y, gainLeft, gainRight, mixLeft, mixRight);
}

void addSteadyCentrePortable(const float* in, float* out, int frames, float gain) {
  addSteadyCentreLoop<false>(in, out, frames, gain);
}

// Two roundings, not one: with y and gain both 1 + 2^-12 and the mix at -1, the product rounds to
// 1 + 2^-11 and the sum is 2^-11, where a fused step would keep 2^-11 + 2^-24.
void addGainedSamplePortable(float y, float gain, float* mix) { addGainedTo<false>(y, gain, mix); }

// Each channel goes only to its own side, with its own gain; nothing crosses over.
void addGainedStereoFramePortable(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                                  float* mixRight) {
  addGainedTo<false>(left, gainLeft, mixLeft);
  addGainedTo<false>(right, gainRight, mixRight);
}

void interleaveClampedPortable(const float* left, const float* right, float* out, int frames) {
  interleaveClampedLoop(left, right, out, frames);
}

// The suffix passed here forms names the table below refers to, such as clearBlockPortable and
// interleaveLimitedPortable, so it must agree with them.
DUET_BLOCK_LOOP_KERNELS(, Portable)
DUET_INTERLEAVE_LIMITED_KERNEL(, Portable)

constinit const MixKernels kPortableKernels = {
    .set = InstructionSet::Portable,
    .name = "portable",
    .resampleMono = resamplePortableMono,
    .resampleStereo = resamplePortableStereo,
    .resampleAddMono = resampleAddPortableMono,
    .resampleAddStereo = resampleAddPortableStereo,
    .resampleAddCentre = resampleAddPortableCentre,
    .resampleAddRamped = resampleAddPortableRamped,
    .interpolateFrame = catmullRom,
    .addRamped = addRampedPortable,
    .addSteadyStereo = addSteadyStereoPortable,
    .addSteadyMono = addSteadyMonoPortable,
    .addSteadyCentre = addSteadyCentrePortable,
    .addGainedSample = addGainedSamplePortable,
    .addGainedFrame = addGainedFramePortable,
    .addGainedStereoFrame = addGainedStereoFramePortable,
    .clearBlock = clearBlockPortable,
    .addCentre = addCentrePortable,
    .spreadCentre = spreadCentrePortable,
    .stepPeaks = stepPeaksPortable,
    .holdGains = holdGainsPortable,
    .interleaveClamped = interleaveClampedPortable,
    .interleaveLimited = interleaveLimitedPortable,
    .interleaveSteps = interleaveStepsPortable,
    .maxDeviationFromPortable = 0.0f,
};

}  // namespace duet::audio
