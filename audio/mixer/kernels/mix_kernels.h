// The mixer's inner loops, one table per instruction set: resampling, the
// gain stage, the block's own loops (its clears, its centre, the limiter's
// step peaks and gained interleave) and its clamped interleave. The mixer
// calls through one table, chosen once when it is made
// (processorKernels(): the fastest set this build has and this processor
// runs); nothing on the audio thread asks the processor again. One file
// per set (portable.cpp, sse2.cpp, avx2.cpp, avx512.cpp, neon.cpp) fills
// its table; kernel_table.cpp chooses.
//
// For the engine's own tests and benchmarks, kernelsFor() hands out any
// supported table and supportedInstructionSets() lists them, so a test can
// walk every path the processor can run and a benchmark can set one
// against another (useKernels, api/internal_calls.h, makes a system mix
// through a given table).
//
// Every kernel is real-time: plain loops over arrays, no call out.
//
// A table of another instruction set (NEON, say) fills every entry; an
// entry left out is a null call. The block's own loops come ready from
// DUET_BLOCK_LOOP_KERNELS and DUET_INTERLEAVE_LIMITED_KERNEL
// (block_loops.h), compiled for its set. Entries changed lately, which
// such a table must follow:
// - new: `resampleAddRamped` (its portable loop is resampleAddRampedLoop
//   in resample_loop.h, or the set's own mono kernel and addRamped, as
//   sse2.cpp does) and `spreadCentre` (from the first macro);
// - `clearBlock` clears one accumulator (from the first macro);
// - the limiter's `peak`, `exchange` and `exchangeGained` are gone, for
//   `stepPeaks` (from the first macro) and `interleaveLimited` (from the
//   second, or the file's own, as avx2.cpp's);
// - new: the limiter's `holdGains` (from the first macro) and
//   `interleaveSteps` (from the second, or the file's own).
#pragma once

#include <cstdint>
#include <span>

namespace duet::audio {

// Slowest first: each set's processors run the ones before it too (on
// x86-64; NEON is 64-bit ARM's, beside the portable loops only).
enum class InstructionSet { Portable, Sse2, Avx2Fma, Avx512, Neon };

// Resampling: writes `frames` frames starting at the 32.32 `position` into
// left (and, for stereo, right), advancing by `step`, with cubic
// (Catmull-Rom) interpolation. Every frame read, from index - 1 to index + 2
// of each position, must lie inside `data`; no edge checks are made.
// `right` is unused for mono.
using ResampleKernel = void (*)(const float* data, int64_t position, int64_t step, float* left, float* right,
                                int frames);
// A mono run resampled as by the same table's mono kernel and added at
// steady gains into both sides of the block, as that kernel followed by the
// table's addSteadyMono gives, to the bit, without storing the frames and
// reading them back. Same contract on the taps.
using ResampleAddKernel = void (*)(const float* data, int64_t position, int64_t step, float gainLeft, float gainRight,
                                   float* mixLeft, float* mixRight, int frames);
// (resampleAddStereo: the same for a stereo run, each channel into its side
// of the block, as the table's stereo kernel followed by its
// addSteadyStereo gives, to the bit.)
//
// A mono run at the centre (the same gain on both sides) added into the
// block's centre accumulator, which the mixer adds into both sides once a
// pass: one product and sum a frame instead of two. As the table's mono
// kernel followed by its addSteadyCentre gives, to the bit.
using ResampleAddCentreKernel = void (*)(const float* data, int64_t position, int64_t step, float gain,
                                         float* mixCentre, int frames);

// A mono run resampled as by the same table's mono kernel and added into
// both sides of the block with ramping gains, as that kernel followed by
// the table's addRamped on each side gives, to the bit: frame i of the run
// adds y * (left + (first + i + 1) * deltaLeft) into mixLeft[i] (a
// product, a sum, a product and a sum, each rounded), and so on the right.
// For a voice whose volume or pan changes: its frames go through no
// scratch. Same contract on the taps.
struct RampedGains {
  float left, deltaLeft, right, deltaRight;
  int first;
};
using ResampleAddRampedKernel = void (*)(const float* data, int64_t position, int64_t step, const RampedGains& gains,
                                         float* mixLeft, float* mixRight, int frames);

// One frame interpolated as the table's resampling kernels do it: for the
// frames at a sound's edges, which the mixer interpolates itself, so that a
// frame comes out the same whichever code reaches it.
using FrameInterpolator = float (*)(float xm1, float x0, float x1, float x2, float t);

// The gain stage: one channel of a voice's resampled frames added, gained,
// into the block's accumulator.
// out[i] += in[i] * (gain + (i + 1) * delta): a ramp that reaches
// gain + frames * delta on the last frame.
using AddRampedKernel = void (*)(const float* in, float* out, int frames, float gain, float delta);
// A stereo voice at steady gains, each channel into its side:
// outLeft[i] += inLeft[i] * gainLeft, outRight[i] += inRight[i] * gainRight,
// rounded as the table's addSteadyMono rounds (below).
using AddSteadyStereoKernel = void (*)(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                       int frames, float gainLeft, float gainRight);
// A mono voice into both sides at once: outLeft[i] += in[i] * gainLeft,
// outRight[i] += in[i] * gainRight. The tables with FMA round each product
// with its sum once, as their resampleAddMono does, so that a frame reaches
// the block alike whichever way it goes (a stream voice comes this way, the
// same sound decoded whole the other); the others round twice.
using AddSteadyMonoKernel = void (*)(const float* in, float* outLeft, float* outRight, int frames, float gainLeft,
                                     float gainRight);
// A mono voice at the centre into the centre accumulator:
// out[i] += in[i] * gain, rounded as addSteadyMono rounds.
using AddSteadyCentreKernel = void (*)(const float* in, float* out, int frames, float gain);
// One sample so, for the edge frames.
using AddGainedSample = void (*)(float y, float gain, float* mix);
// One frame into both sides as addSteadyMono adds it: for the edge frames.
using AddGainedFrame = void (*)(float y, float gainLeft, float gainRight, float* mixLeft, float* mixRight);
// One stereo frame as addSteadyStereo adds it, likewise.
using AddGainedStereoFrame = void (*)(float left, float right, float gainLeft, float gainRight, float* mixLeft,
                                      float* mixRight);

// The block's own loops (block_loops.h), once a pass whatever the voices:
// an accumulator zeroed (the centre at a pass's start, the sides before a
// voice first adds into them); the centre's sum added into both sides, or,
// where no voice used them, both sides made 0 + the centre;
// and the limiter's: the peak of each of its steps in a run (the largest
// magnitude on either side; the first step's frames may be fewer), and its
// output, run after run of delayed frames, each gained, clamped and
// interleaved (interleaveLimited, below).
using ClearBlockKernel = void (*)(float* accumulator, int frames);
using AddCentreKernel = void (*)(const float* centre, float* left, float* right, int frames);
using StepPeaksKernel = void (*)(const float* left, const float* right, int first, int frames, float* peaks);
// The limiter's hold for `steps` finished steps of these peaks: each
// one's gain goes into row after its first window - 1 entries (the gains
// of the steps before, oldest first), held[i] is the smallest of the
// window of row that ends with step i's, and the row's latest window - 1
// gains become its first, for the next call (past them the row is room);
// spans is room for two of the rows (holdGainsLoop, block_loops.h).
using HoldGainsKernel = void (*)(const float* peaks, int steps, float* row, int window, float* spans, float* held);

// A run of the limiter's output: `frames` frames of left and right, frame
// i gained by from + (offset + i + 1) * delta (a product, a sum and a
// product, each rounded: no table fuses them). At unity, from 1 and
// delta 0, which leaves every frame as it is.
struct LimitedRun {
  const float* left;
  const float* right;
  int frames;
  int offset;
  float from;
  float delta;
};
// The runs one after another into out, each frame gained, clamped to
// [-1, 1] and interleaved as interleaveClamped does.
using InterleaveLimitedKernel = void (*)(const LimitedRun* runs, int count, float* out);

// The limiter's output for whole steps from a step's start (the mixer's
// passes): step s is the delay line's step s for the first delayedSteps,
// then the input's, its frames gained along the ramp from ramp[s] to
// ramp[s + 1], as a LimitedRun from ramp[s] with delta
// (ramp[s + 1] - ramp[s]) / kLimiterStepFrames gains them; clamped and
// interleaved into out one step after another.
struct LimitedSteps {
  const float* delayedLeft;
  const float* delayedRight;
  int delayedSteps;
  const float* left;
  const float* right;
  const float* ramp;  // steps + 1 gains
  int steps;
};
using InterleaveStepsKernel = void (*)(const LimitedSteps& steps, float* out);

// The block's last step: out[2i] and out[2i + 1] are left[i] and right[i],
// clamped to [-1, 1].
using InterleaveKernel = void (*)(const float* left, const float* right, float* out, int frames);

struct MixKernels {
  InstructionSet set;
  const char* name;
  ResampleKernel resampleMono;
  ResampleKernel resampleStereo;
  ResampleAddKernel resampleAddMono;
  ResampleAddKernel resampleAddStereo;
  ResampleAddCentreKernel resampleAddCentre;
  ResampleAddRampedKernel resampleAddRamped;
  FrameInterpolator interpolateFrame;
  AddRampedKernel addRamped;
  AddSteadyStereoKernel addSteadyStereo;
  AddSteadyMonoKernel addSteadyMono;
  AddSteadyCentreKernel addSteadyCentre;
  AddGainedSample addGainedSample;
  AddGainedFrame addGainedFrame;
  AddGainedStereoFrame addGainedStereoFrame;
  ClearBlockKernel clearBlock;
  AddCentreKernel addCentre;
  AddCentreKernel spreadCentre;
  StepPeaksKernel stepPeaks;
  HoldGainsKernel holdGains;
  InterleaveKernel interleaveClamped;
  InterleaveLimitedKernel interleaveLimited;
  InterleaveStepsKernel interleaveSteps;
  // How far a resampled sample may lie from the portable table's: 0 for a
  // table that does the portable loop's operations exactly, more for one
  // that fuses multiplies and adds (rounding once where the portable loop
  // rounds twice).
  float maxDeviationFromPortable;
};

// The sets this build has and this processor runs, slowest (Portable)
// first, fastest last. Asked of the processor once.
std::span<const InstructionSet> supportedInstructionSets();
bool isSupported(InstructionSet set);

// The table of a supported set (of an unsupported one: the portable table).
const MixKernels& kernelsFor(InstructionSet set);

// The table the mixer runs by default: the fastest supported set's.
const MixKernels& processorKernels();

// Where two forms of a kernel give the same frames to the bit, which is
// the faster depends on the core: the AVX2 table's mono kernels, for a
// step between one source frame an output frame and 15/7, either pick
// the taps out of two windows of the sound by permutes or load them frame
// by frame. A Zen 4 ran the first faster, a Zen 5 runs the second faster
// (an Intel core was not measured). So the first time the tables are
// asked for (supportedInstructionSets(), kernelsFor(), processorKernels()),
// on a processor with AVX2, the two are timed against each other (0.06 to
// 0.09 ms on a Zen 5) and the faster is kept.
// avx2MonoForm() says which; useAvx2MonoForm() sets one, for the tests
// (caller's thread, before any mixer renders).
enum class MonoForm { TwoWindows, FrameByFrame };
MonoForm avx2MonoForm();
void useAvx2MonoForm(MonoForm form);

}  // namespace duet::audio
