// Every kernel table this processor runs (the mixer's, and each slower
// one) must give what the portable table gives, at every pitch and phase,
// so that every processor runs the same mixer. The tests walk the tables
// the mixer chooses among (supportedInstructionSets), not a list of their own.
#include "mixer/kernels/mix_kernels.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/internal_calls.h"
#include "audio_test_support.h"
#include "mixer/block_loops.h"

namespace duet::audio {
namespace {

struct KernelCase {
  double ratio;  // source frames per output frame
  double start;  // in frames
  int frames;    // odd counts leave a tail after the groups of four
  friend void PrintTo(const KernelCase& c, std::ostream* out) {
    *out << "ratio " << c.ratio << " from frame " << c.start << ", " << c.frames << " frames";
  }
};

class ResampleKernels : public ::testing::TestWithParam<KernelCase> {
 protected:
  static std::vector<float> noise(size_t count) {
    std::vector<float> data(count);
    uint32_t state = 12345;
    for (float& x : data) {
      state = state * 1664525u + 1013904223u;
      x = float(int32_t(state)) / 2147483648.0f;
    }
    return data;
  }
};

// The tables this processor runs, the portable one first.
std::vector<const MixKernels*> supportedTables() {
  std::vector<const MixKernels*> tables;
  for (InstructionSet set : supportedInstructionSets()) tables.push_back(&kernelsFor(set));
  return tables;
}

const MixKernels& portable() { return kernelsFor(InstructionSet::Portable); }

// The AVX2 mono kernels' two forms (mix_kernels.h), each to be used in
// turn: they must give the same frames, reading only the frames a run
// reads. The form chosen comes back at the end. (Where there is no AVX2
// table, both are the one form.)
struct MonoFormsInTurn {
  const MonoForm chosen = avx2MonoForm();
  const std::vector<std::pair<const char*, std::function<void()>>> each = {
      {"two windows", [] { useAvx2MonoForm(MonoForm::TwoWindows); }},
      {"frame by frame", [] { useAvx2MonoForm(MonoForm::FrameByFrame); }}};
  ~MonoFormsInTurn() { useAvx2MonoForm(chosen); }
};

TEST(KernelTable, TheMixerRunsTheFastestTableThisProcessorRuns) {
  const auto sets = supportedInstructionSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front(), InstructionSet::Portable);
  EXPECT_EQ(&processorKernels(), &kernelsFor(sets.back()));
  for (InstructionSet set : sets) EXPECT_EQ(kernelsFor(set).set, set) << kernelsFor(set).name;
#if defined(__x86_64__) && defined(__GNUC__)
  EXPECT_TRUE(isSupported(InstructionSet::Sse2));
  EXPECT_EQ(isSupported(InstructionSet::Avx512),
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"));
  EXPECT_FALSE(isSupported(InstructionSet::Neon));
#endif
#if defined(__aarch64__) && defined(__GNUC__)
  // Every 64-bit ARM processor has Advanced SIMD: its table is the mixer's.
  EXPECT_EQ(processorKernels().set, InstructionSet::Neon);
  EXPECT_FALSE(isSupported(InstructionSet::Sse2));
#endif
#if defined(__wasm_simd128__)
  // WebAssembly with its vectors (the browser tree) runs the SSE2 table on them.
  EXPECT_TRUE(isSupported(InstructionSet::Sse2));
  EXPECT_EQ(&processorKernels(), &kernelsFor(InstructionSet::Sse2));
#endif
}

TEST_P(ResampleKernels, EveryTableAgreesWithThePortableOne) {
  const KernelCase c = GetParam();
  constexpr int kSourceFrames = 4000;
  const int64_t position = int64_t(std::llround(c.start * 4294967296.0));
  const int64_t step = int64_t(std::llround(c.ratio * 4294967296.0));
  for (const MixKernels* table : supportedTables()) {
    for (int channels : {1, 2}) {
      const auto data = noise(size_t(kSourceFrames) * size_t(channels));
      std::vector<float> gotL(size_t(c.frames)), gotR(size_t(c.frames)), portL(size_t(c.frames)),
          portR(size_t(c.frames));
      const auto kernel = channels == 1 ? table->resampleMono : table->resampleStereo;
      const auto reference = channels == 1 ? portable().resampleMono : portable().resampleStereo;
      kernel(data.data(), position, step, gotL.data(), gotR.data(), c.frames);
      reference(data.data(), position, step, portL.data(), portR.data(), c.frames);
      const float tolerance = table->maxDeviationFromPortable;
      for (int i = 0; i < c.frames; ++i) {
        ASSERT_NEAR(gotL[size_t(i)], portL[size_t(i)], tolerance)
            << table->name << ", channels " << channels << " frame " << i;
        if (channels == 2) {
          ASSERT_NEAR(gotR[size_t(i)], portR[size_t(i)], tolerance) << table->name << ", frame " << i;
        }
      }
    }
  }
}

// The bits of each float, so that NaNs compare too.
std::vector<uint32_t> bitsOf(const std::vector<float>& floats) {
  std::vector<uint32_t> bits(floats.size());
  std::memcpy(bits.data(), floats.data(), floats.size() * sizeof(float));
  return bits;
}

// The block's own loops (the clear, the centre's sum, the limiter's peaks
// and its gained interleave) do the portable loops' operations in every
// table, for a limiter step's whole 32 frames and for any other count.
TEST(KernelTable, EveryTablesBlockLoopsGiveThePortableOutput) {
  const MixKernels& ref = portable();
  for (const MixKernels* table : supportedTables()) {
    for (const int frames : {32, 13, 1, 101}) {
      SCOPED_TRACE(std::string(table->name) + ", " + std::to_string(frames) + " frames");
      const size_t n = static_cast<size_t>(frames);
      std::vector<float> left(n), right(n), centre(n);
      for (int i = 0; i < frames; ++i) {
        left[size_t(i)] = std::sin(0.37f * float(i)) * 0.8f;
        right[size_t(i)] = -std::cos(0.23f * float(i)) * 1.3f;  // the peak on the right, negative
        centre[size_t(i)] = std::sin(0.05f * float(i) + 1.0f) * 0.4f;
      }
      // A step under way first (5 frames of it left), then whole steps.
      std::vector<float> gotPeaks(8, -1.0f), wantPeaks(8, -1.0f);
      table->stepPeaks(left.data(), right.data(), 5, frames, gotPeaks.data());
      ref.stepPeaks(left.data(), right.data(), 5, frames, wantPeaks.data());
      EXPECT_EQ(gotPeaks, wantPeaks) << "stepPeaks";
      EXPECT_EQ(wantPeaks[0], std::fabs(right[0])) << "the first step's frames alone";
      // NaNs on the right (which each frame's comparison keeps) in the
      // step cut short and in whole steps (the second step's frames from
      // 37 on): where the folds' order keeps or drops one (the last frame
      // of a step is kept by every fold, the fourth dropped by the first),
      // the same order comes out.
      std::vector<float> withNaN = right;
      for (size_t at : {size_t(3), size_t(40), size_t(68)})
        if (at < n) withNaN[at] = std::numeric_limits<float>::quiet_NaN();
      table->stepPeaks(left.data(), withNaN.data(), 5, frames, gotPeaks.data());
      ref.stepPeaks(left.data(), withNaN.data(), 5, frames, wantPeaks.data());
      EXPECT_EQ(bitsOf(gotPeaks), bitsOf(wantPeaks)) << "stepPeaks with NaNs";

      std::vector<float> gotL = left, gotR = right, wantL = left, wantR = right;
      table->addCentre(centre.data(), gotL.data(), gotR.data(), frames);
      ref.addCentre(centre.data(), wantL.data(), wantR.data(), frames);
      EXPECT_EQ(gotL, wantL) << "addCentre";
      EXPECT_EQ(gotR, wantR) << "addCentre";

      // A gained run, a unity run from an offset, a gained run to the end.
      const int first = frames / 3, second = frames / 3;
      const LimitedRun runs[] = {
          {left.data(), right.data(), first, 0, 0.9f, -0.0071f},
          {left.data() + first, right.data() + first, second, 7, 1.0f, 0.0f},
          {left.data() + first + second, right.data() + first + second, frames - first - second, 3, 1.2f, 0.03f}};
      std::vector<float> got(2 * n), want(2 * n);
      table->interleaveLimited(runs, 3, got.data());
      ref.interleaveLimited(runs, 3, want.data());
      EXPECT_EQ(got, want) << "interleaveLimited";
      for (int i = first; i < first + second; ++i)
        EXPECT_EQ(want[2 * size_t(i)], std::clamp(left[size_t(i)], -1.0f, 1.0f)) << "unity leaves frame " << i;

      // Both sides as cleared sides with the centre added (a -0 in the
      // centre comes out +0 so).
      centre[0] = -0.0f;
      std::vector<float> spreadL(n, 5.0f), spreadR(n, 5.0f), clearedL(n, 0.0f), clearedR(n, 0.0f);
      table->spreadCentre(centre.data(), spreadL.data(), spreadR.data(), frames);
      ref.addCentre(centre.data(), clearedL.data(), clearedR.data(), frames);
      EXPECT_EQ(bitsOf(spreadL), bitsOf(clearedL)) << "spreadCentre";
      EXPECT_EQ(bitsOf(spreadR), bitsOf(clearedR)) << "spreadCentre";
      EXPECT_FALSE(std::signbit(spreadL[0]));

      for (auto* accumulator : {&left, &right, &centre}) {
        table->clearBlock(accumulator->data(), frames);
        EXPECT_TRUE(std::all_of(accumulator->begin(), accumulator->end(), [](float x) { return x == 0.0f; }))
            << "clearBlock";
      }
    }
  }
}

// The limiter's hold gives the portable loop's gains in every table, for
// windows and calls of every length the limiter meets (its rows of up to
// four vectors, which the AVX-512 table keeps in registers, and longer
// ones), and leaves the row for the next call as that loop does: peaks
// under, at and over the ceiling, a NaN (which needs no gain) and an
// infinity (which needs all of it).
TEST(KernelTable, EveryTablesHoldGivesThePortableGains) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const MixKernels& ref = portable();
  for (const MixKernels* table : supportedTables()) {
    for (const int window : {2, 14, 15, 30, 60}) {
      for (const int steps : {1, 5, 16, 32, 35}) {
        SCOPED_TRACE(std::string(table->name) + ", window " + std::to_string(window) + ", " + std::to_string(steps) +
                     " steps");
        std::vector<float> peaks(static_cast<size_t>(steps));
        for (int i = 0; i < steps; ++i) peaks[size_t(i)] = 0.5f + 0.9f * std::fabs(std::sin(0.7f * float(i)));
        peaks[0] = kLimiterCeiling;
        if (steps > 4) peaks[3] = nan, peaks[4] = inf;
        const size_t length = size_t(window - 1 + steps);
        // The latest steps' gains before the call, some under 1.
        std::vector<float> gotRow(length, 1.0f), wantRow;
        for (int i = 0; i < window - 1; i += 3) gotRow[size_t(i)] = 0.25f + 0.01f * float(i);
        wantRow = gotRow;
        const std::vector<float> before = gotRow;
        std::vector<float> gotHeld(size_t(steps), -1.0f), wantHeld = gotHeld, spans(2 * length);
        table->holdGains(peaks.data(), steps, gotRow.data(), window, spans.data(), gotHeld.data());
        ref.holdGains(peaks.data(), steps, wantRow.data(), window, spans.data(), wantHeld.data());
        EXPECT_EQ(bitsOf(gotHeld), bitsOf(wantHeld)) << "held";
        gotRow.resize(size_t(window - 1)), wantRow.resize(size_t(window - 1));  // past these, room
        EXPECT_EQ(bitsOf(gotRow), bitsOf(wantRow)) << "the row for the next call";
        // The hold itself: each step's gain (1 under the ceiling and for the
        // NaN, the ceiling over the peak with the margin else), the
        // smallest of the window.
        std::vector<float> gains(before.begin(), before.begin() + window - 1);
        for (float p : peaks)
          gains.push_back(p > kLimiterCeiling ? kLimiterCeiling / p * kLimiterRoundingMargin : 1.0f);
        for (int i = 0; i < steps; ++i) {
          const float least = *std::min_element(gains.begin() + i, gains.begin() + i + window);
          EXPECT_EQ(wantHeld[size_t(i)], least) << "step " << i;
        }
        EXPECT_TRUE(std::equal(wantRow.begin(), wantRow.end(), gains.end() - (window - 1)))
            << "the latest gains lead the row";
      }
    }
  }
}

// A limiter step's whole run (the AVX-512 table takes it apart, its
// gains' frame numbers constants, and at unity with no products) gives
// the portable output, NaNs and infinities among its frames included; and
// whole steps along a ramp's points (the delay line's first, then the
// input's) give what their runs give.
TEST(KernelTable, EveryTablesWholeStepsGiveThePortableOutput) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  constexpr int kStep = kLimiterStepFrames;
  std::vector<float> left(3 * kStep), right(3 * kStep), delayLeft(2 * kStep), delayRight(2 * kStep);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = std::sin(0.37f * float(i)) * 1.3f;
    right[i] = -std::cos(0.23f * float(i)) * 0.8f;
  }
  for (size_t i = 0; i < delayLeft.size(); ++i) delayLeft[i] = 0.7f * left[i], delayRight[i] = -1.1f * right[i];
  left[5] = nan, right[40] = inf, left[70] = -inf;
  // Gained down, at unity, and gained from 1 (delta alone).
  const LimitedRun runs[] = {{left.data(), right.data(), kStep, 0, 0.9f, -0.0071f},
                             {left.data() + kStep, right.data() + kStep, kStep, 0, 1.0f, 0.0f},
                             {left.data() + 2 * kStep, right.data() + 2 * kStep, kStep, 0, 1.0f, -0.003f}};
  // Five steps: the delay line's two, then the input's three; down from
  // 0.8, back up, a step at unity, and down from it.
  const float ramp[] = {0.8f, 0.61f, 0.7f, 1.0f, 1.0f, 0.93f};
  const LimitedSteps steps = {delayLeft.data(), delayRight.data(), 2, left.data(), right.data(), ramp, 5};
  const MixKernels& ref = portable();
  std::vector<LimitedRun> stepRuns;
  for (int s = 0; s < steps.steps; ++s) {
    const bool delayed = s < 2;
    const int at = (delayed ? s : s - 2) * kStep;
    stepRuns.push_back({(delayed ? delayLeft : left).data() + at, (delayed ? delayRight : right).data() + at, kStep, 0,
                        ramp[s], (ramp[s + 1] - ramp[s]) / float(kStep)});
  }
  std::vector<float> fromRuns(10 * kStep);
  ref.interleaveLimited(stepRuns.data(), int(stepRuns.size()), fromRuns.data());
  for (const MixKernels* table : supportedTables()) {
    std::vector<float> got(6 * kStep), want(6 * kStep);
    table->interleaveLimited(runs, 3, got.data());
    ref.interleaveLimited(runs, 3, want.data());
    EXPECT_EQ(bitsOf(got), bitsOf(want)) << table->name << ": interleaveLimited";
    std::vector<float> gotSteps(10 * kStep);
    table->interleaveSteps(steps, gotSteps.data());
    EXPECT_EQ(bitsOf(gotSteps), bitsOf(fromRuns)) << table->name << ": interleaveSteps";
  }
}

// The clamp of every interleave keeps what std::clamp gives for every
// value, in whole vectors and in the tail: a NaN stays a NaN, -0 stays -0,
// an infinity goes to full scale.
TEST(KernelTable, EveryTablesInterleavesClampAsThePortableOneDoes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {nan, inf, -inf, 2.0f, -2.0f, 1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -0.75f, 1e-40f};
  std::vector<float> left, right;
  for (int i = 0; i < 37; ++i) {  // a tail after any vector width
    left.push_back(values[size_t(i) % values.size()]);
    right.push_back(values[size_t(i * 5 + 3) % values.size()]);
  }
  const int n = int(left.size());
  const LimitedRun runs[] = {{left.data(), right.data(), 20, 0, 1.0f, 0.0f},
                             {left.data() + 20, right.data() + 20, n - 20, 4, 0.9f, 0.002f}};
  const MixKernels& ref = portable();
  for (const MixKernels* table : supportedTables()) {
    std::vector<float> got(2 * size_t(n)), want(2 * size_t(n));
    table->interleaveClamped(left.data(), right.data(), got.data(), n);
    ref.interleaveClamped(left.data(), right.data(), want.data(), n);
    EXPECT_EQ(bitsOf(got), bitsOf(want)) << table->name << ": interleaveClamped";
    EXPECT_TRUE(std::isnan(want[0]) && std::signbit(want[2 * 8]) && want[2] == 1.0f) << "as std::clamp gives";
    table->interleaveLimited(runs, 2, got.data());
    ref.interleaveLimited(runs, 2, want.data());
    EXPECT_EQ(bitsOf(got), bitsOf(want)) << table->name << ": interleaveLimited";
  }
}

// The gain stage and the interleave do the portable loops' operations in
// every table, so they give its output to the bit; the steady voices' loops
// too, except in a table that fuses their products with their sums, which
// rounds once where the portable loop rounds twice.
TEST(KernelTable, EveryTablesGainStageAndInterleaveGiveThePortableOutput) {
  constexpr int kFrames = 203;  // a tail after any vector width
  std::vector<float> in(kFrames), base(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    in[size_t(i)] = std::sin(0.37f * float(i)) * 1.7f;  // past full scale, so the clamp bites
    base[size_t(i)] = std::cos(0.11f * float(i)) * 0.5f;
  }
  const MixKernels& ref = portable();
  for (const MixKernels* table : supportedTables()) {
    std::vector<float> got = base, want = base;
    table->addRamped(in.data(), got.data(), kFrames, 0.25f, 0.003f);
    ref.addRamped(in.data(), want.data(), kFrames, 0.25f, 0.003f);
    EXPECT_EQ(got, want) << table->name << ": addRamped";

    std::vector<float> gotOut(2 * kFrames), wantOut(2 * kFrames);
    table->interleaveClamped(in.data(), base.data(), gotOut.data(), kFrames);
    ref.interleaveClamped(in.data(), base.data(), wantOut.data(), kFrames);
    EXPECT_EQ(gotOut, wantOut) << table->name << ": interleaveClamped";

    std::vector<float> gotL = base, gotR = base, wantL = base, wantR = base;
    table->addSteadyMono(in.data(), gotL.data(), gotR.data(), kFrames, 0.7f, 0.3f);
    ref.addSteadyMono(in.data(), wantL.data(), wantR.data(), kFrames, 0.7f, 0.3f);
    for (int i = 0; i < kFrames; ++i) {
      // One rounding against two: at most an ulp of the sum apart.
      const float bound = table->maxDeviationFromPortable == 0.0f ? 0.0f : 1e-6f;
      ASSERT_NEAR(gotL[size_t(i)], wantL[size_t(i)], bound) << table->name << ", frame " << i;
      ASSERT_NEAR(gotR[size_t(i)], wantR[size_t(i)], bound) << table->name << ", frame " << i;
      float frameL = base[size_t(i)], frameR = base[size_t(i)];
      table->addGainedFrame(in[size_t(i)], 0.7f, 0.3f, &frameL, &frameR);
      ASSERT_EQ(frameL, gotL[size_t(i)]) << table->name << ": addGainedFrame adds as addSteadyMono, frame " << i;
      ASSERT_EQ(frameR, gotR[size_t(i)]) << table->name << ", frame " << i;
    }

    // A voice at the centre, into one accumulator.
    std::vector<float> gotC = base, wantC = base;
    table->addSteadyCentre(in.data(), gotC.data(), kFrames, 0.45f);
    ref.addSteadyCentre(in.data(), wantC.data(), kFrames, 0.45f);
    for (int i = 0; i < kFrames; ++i) {
      const float bound = table->maxDeviationFromPortable == 0.0f ? 0.0f : 1e-6f;
      ASSERT_NEAR(gotC[size_t(i)], wantC[size_t(i)], bound) << table->name << ": addSteadyCentre, frame " << i;
      float sample = base[size_t(i)];
      table->addGainedSample(in[size_t(i)], 0.45f, &sample);
      ASSERT_EQ(sample, gotC[size_t(i)]) << table->name << ": addGainedSample adds as addSteadyCentre, frame " << i;
    }

    // A stereo voice: left from `in`, right from `base`.
    gotL = wantL = base;
    gotR = wantR = in;
    table->addSteadyStereo(in.data(), base.data(), gotL.data(), gotR.data(), kFrames, 0.6f, 0.2f);
    ref.addSteadyStereo(in.data(), base.data(), wantL.data(), wantR.data(), kFrames, 0.6f, 0.2f);
    for (int i = 0; i < kFrames; ++i) {
      const float bound = table->maxDeviationFromPortable == 0.0f ? 0.0f : 1e-6f;
      ASSERT_NEAR(gotL[size_t(i)], wantL[size_t(i)], bound) << table->name << ": addSteadyStereo, frame " << i;
      ASSERT_NEAR(gotR[size_t(i)], wantR[size_t(i)], bound) << table->name << ": addSteadyStereo, frame " << i;
      float frameL = base[size_t(i)], frameR = in[size_t(i)];
      table->addGainedStereoFrame(in[size_t(i)], base[size_t(i)], 0.6f, 0.2f, &frameL, &frameR);
      ASSERT_EQ(frameL, gotL[size_t(i)]) << table->name << ": addGainedStereoFrame adds as addSteadyStereo, frame "
                                         << i;
      ASSERT_EQ(frameR, gotR[size_t(i)]) << table->name << ", frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pitches, ResampleKernels,
                         ::testing::Values(KernelCase{1.0, 1.0, 256}, KernelCase{0.5, 10.25, 255},
                                           KernelCase{1.37, 3.7, 253}, KernelCase{2.0, 1.0, 256},
                                           KernelCase{0.0, 100.5, 7}, KernelCase{-1.3, 3000.9, 250},
                                           KernelCase{12.7, 2.0, 250}, KernelCase{44100.0 / 48000.0, 1.999, 3},
                                           // One group of sixteen and a tail: a stereo kernel's
                                           // last pass with no pass before it.
                                           KernelCase{1.37, 3.7, 31}));

// Every table this processor runs, not just the fastest, on runs that
// reach the first or the last frame of the sound, as the runs up to a loop
// point or an end do. The sound ends where a page the process may not touch
// begins, so a kernel that reads past it faults, in any build: the address
// sanitizer would catch a plain load, but not a masked one.
struct EdgeCase {
  const char* name;
  double ratio;  // source frames per output frame, negative backwards
  double start;  // in frames
  int frames;    // at most this many, fewer where the sound ends first
  friend void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }
};

constexpr int kEdgeSoundFrames = 600;

// Pages from the system, and one made inaccessible, in each system's calls.
#if defined(_WIN32)
size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}
char* mapPages(size_t bytes) {
  return static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}
bool forbidPage(char* page, size_t bytes) {
  DWORD previous = 0;
  return VirtualProtect(page, bytes, PAGE_NOACCESS, &previous) != 0;
}
void unmapPages(char* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }
#else
size_t pageSize() { return size_t(sysconf(_SC_PAGESIZE)); }
char* mapPages(size_t bytes) {
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return base == MAP_FAILED ? nullptr : static_cast<char*>(base);
}
bool forbidPage(char* page, size_t bytes) { return mprotect(page, bytes, PROT_NONE) == 0; }
void unmapPages(char* base, size_t bytes) { munmap(base, bytes); }
#endif

// Floats that end where an inaccessible page begins.
class GuardedFloats {
 public:
  explicit GuardedFloats(size_t count) : count_(count) {
    const size_t page = pageSize();
    const size_t usable = (count * sizeof(float) + page - 1) / page * page;
    mapped_ = usable + page;
    base_ = mapPages(mapped_);
    if (!base_) throw std::bad_alloc();
    if (!forbidPage(base_ + usable, page)) throw std::bad_alloc();
    data_ = reinterpret_cast<float*>(base_ + usable) - count;
  }
  ~GuardedFloats() { unmapPages(base_, mapped_); }
  GuardedFloats(const GuardedFloats&) = delete;
  GuardedFloats& operator=(const GuardedFloats&) = delete;

  float* data() { return data_; }
  const float* data() const { return data_; }
  float& operator[](size_t i) { return data_[i]; }
  std::vector<float> copy() const { return {data_, data_ + count_}; }

 private:
  size_t count_;
  size_t mapped_ = 0;
  char* base_ = nullptr;
  float* data_ = nullptr;
};

// Random values in [-1, 1), or (fullScale) random +1 and -1, where the
// interpolator's intermediate values are largest and a fused path strays
// furthest.
void fillNoise(GuardedFloats& out, size_t count, bool fullScale, uint32_t seed) {
  uint32_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    out[i] = fullScale ? (state >> 31 ? 1.0f : -1.0f) : float(int32_t(state)) / 2147483648.0f;
  }
}

struct EdgeSound {
  GuardedFloats samples;
  EdgeSound(int channels, bool fullScale) : samples(size_t(kEdgeSoundFrames) * size_t(channels)) {
    fillNoise(samples, size_t(kEdgeSoundFrames) * size_t(channels), fullScale, 777);
  }
  const float* data() const { return samples.data(); }
};

// As many of `wanted` frames as keep every tap inside the sound.
int framesInside(int64_t position, int64_t step, int wanted) {
  const int64_t one = int64_t(1) << 32;
  if (step > 0)
    return int(std::min<int64_t>(wanted, ((int64_t(kEdgeSoundFrames - 2) << 32) - 1 - position) / step + 1));
  if (step < 0) return int(std::min<int64_t>(wanted, (position - one) / -step + 1));
  return wanted;
}

// The case's run in 32.32 fixed point, cut where its taps would leave the
// sound.
class ResamplePathsAtEdges : public ::testing::TestWithParam<EdgeCase> {
 protected:
  void SetUp() override {
    position = int64_t(std::llround(GetParam().start * 4294967296.0));
    step = int64_t(std::llround(GetParam().ratio * 4294967296.0));
    frames = framesInside(position, step, GetParam().frames);
    ASSERT_GT(frames, 0);
    count = size_t(frames);
  }
  int64_t position = 0, step = 0;
  int frames = 0;
  size_t count = 0;
};

TEST_P(ResamplePathsAtEdges, EveryPathGivesThePortableOutput) {
  const auto tables = supportedTables();
  for (int channels : {1, 2}) {
    for (bool fullScale : {false, true}) {
      const EdgeSound data(channels, fullScale);
      std::vector<float> wantL(count), wantR(count);
      (channels == 1 ? portable().resampleMono : portable().resampleStereo)(data.data(), position, step, wantL.data(),
                                                                            wantR.data(), frames);
      for (const MixKernels* table : tables) {
        const MixKernels& path = *table;
        if (path.set == InstructionSet::Portable) continue;
        std::vector<float> gotL(count, -9.0f), gotR(count, -9.0f);
        (channels == 1 ? path.resampleMono : path.resampleStereo)(data.data(), position, step, gotL.data(), gotR.data(),
                                                                  frames);
        // A path that does the portable loop's operations must match it to the bit.
        const auto agrees = [&](float got, float want) {
          return path.maxDeviationFromPortable == 0.0f ? got == want
                                                       : std::fabs(got - want) <= path.maxDeviationFromPortable;
        };
        for (size_t i = 0; i < count; ++i) {
          ASSERT_TRUE(agrees(gotL[i], wantL[i]))
              << path.name << ", channels " << channels << ", full scale " << fullScale << ", frame " << i << ": "
              << gotL[i] << " for " << wantL[i];
          if (channels == 2) {
            ASSERT_TRUE(agrees(gotR[i], wantR[i])) << path.name << ", full scale " << fullScale << ", frame " << i
                                                   << ": " << gotR[i] << " for " << wantR[i];
          }
        }
      }
    }
  }
}

// Where a run is split (at a loop point, a chunk's end, a stream's pass)
// must not change a frame: a stream is held to sound bit for bit as the
// same sound decoded whole, and the two split their runs differently. So a
// path computes every frame alike, in a full vector or in the tail.
TEST_P(ResamplePathsAtEdges, SplittingARunChangesNoFrame) {
  for (const MixKernels* table : supportedTables()) {
    const MixKernels& path = *table;
    for (int channels : {1, 2}) {
      const EdgeSound data(channels, true);
      const ResampleKernel kernel = channels == 1 ? path.resampleMono : path.resampleStereo;
      std::vector<float> wholeL(count), wholeR(count), splitL(count), splitR(count);
      kernel(data.data(), position, step, wholeL.data(), wholeR.data(), frames);
      const int first = frames / 3;  // leaves different tails on each side
      kernel(data.data(), position, step, splitL.data(), splitR.data(), first);
      kernel(data.data(), position + int64_t(first) * step, step, splitL.data() + first, splitR.data() + first,
             frames - first);
      EXPECT_EQ(splitL, wholeL) << path.name << ", channels " << channels;
      if (channels == 2) {
        EXPECT_EQ(splitR, wholeR) << path.name;
      }
    }
  }
}

// The mixer interpolates the frames at a sound's edges itself, with its
// table's interpolateFrame, and the run between them with the table's
// kernels: every frame must come out the same whichever of them reaches it.
TEST_P(ResamplePathsAtEdges, EveryTablesKernelsComputeEachFrameAsItsEdgeCodeDoes) {
  const MonoFormsInTurn forms;
  for (const auto& [form, use] : forms.each) {
    SCOPED_TRACE(form);
    use();
    for (const MixKernels* table : supportedTables()) {
      for (int channels : {1, 2}) {
        const EdgeSound sound(channels, true);
        std::vector<float> gotL(count), gotR(count);
        (channels == 1 ? table->resampleMono : table->resampleStereo)(sound.data(), position, step, gotL.data(),
                                                                      gotR.data(), frames);
        for (int i = 0; i < frames; ++i) {
          const int64_t p = position + int64_t(i) * step;
          const float t = float(uint32_t(p) >> 8) / 16777216.0f;
          for (int channel = 0; channel < channels; ++channel) {
            const float* x = sound.data() + ((p >> 32) - 1) * channels + channel;
            const float want = table->interpolateFrame(x[0], x[channels], x[2 * channels], x[3 * channels], t);
            ASSERT_EQ((channel == 0 ? gotL : gotR)[size_t(i)], want)
                << table->name << ", channels " << channels << ", frame " << i;
          }
        }
      }
    }
  }
}

// Each path's kernels that add into the block as they resample give what
// its mono or stereo kernel followed by its gain stage's loop gives, to the
// bit (a stream, which goes through the gain stage, sounds as the same
// sound decoded whole), and touch no frame of the block past the run: the
// block ends at an inaccessible page.
TEST_P(ResamplePathsAtEdges, AddingWhileResamplingGivesWhatTheGainStageGives) {
  struct Gains {
    float left, right;
  };
  const MonoFormsInTurn forms;
  for (const auto& [form, use] : forms.each) {
    SCOPED_TRACE(form);
    use();
    for (const MixKernels* table : supportedTables()) {
      const MixKernels& path = *table;
      for (int channels : {1, 2}) {
        for (bool fullScale : {false, true}) {
          const EdgeSound sound(channels, fullScale);
          for (const Gains g : {Gains{0.7f, 0.3f}, Gains{1.0f, 1.0f}, Gains{0.0f, 0.45f}}) {
            GuardedFloats mixL(count), mixR(count);
            fillNoise(mixL, count, false, 1);
            fillNoise(mixR, count, false, 2);
            std::vector<float> wantL = mixL.copy(), wantR = mixR.copy(), left(count), right(count);
            if (channels == 1) {
              path.resampleMono(sound.data(), position, step, left.data(), nullptr, frames);
              path.addSteadyMono(left.data(), wantL.data(), wantR.data(), frames, g.left, g.right);
              path.resampleAddMono(sound.data(), position, step, g.left, g.right, mixL.data(), mixR.data(), frames);
              // A voice at the centre: its left gain alone, into one accumulator.
              GuardedFloats mixC(count);
              fillNoise(mixC, count, false, 3);
              std::vector<float> wantC = mixC.copy();
              path.addSteadyCentre(left.data(), wantC.data(), frames, g.left);
              path.resampleAddCentre(sound.data(), position, step, g.left, mixC.data(), frames);
              EXPECT_EQ(std::memcmp(mixC.data(), wantC.data(), count * sizeof(float)), 0)
                  << path.name << ", centre, full scale " << fullScale << ", gain " << g.left;
              // Ramping from these gains to others, the run starting 17
              // frames into its ramp.
              GuardedFloats rampL(count), rampR(count);
              fillNoise(rampL, count, false, 4);
              fillNoise(rampR, count, false, 5);
              std::vector<float> wantRampL(count + 17), wantRampR(count + 17);
              std::copy(rampL.data(), rampL.data() + count, wantRampL.begin() + 17);
              std::copy(rampR.data(), rampR.data() + count, wantRampR.begin() + 17);
              std::vector<float> ramped(count + 17, 0.0f);
              std::copy(left.begin(), left.begin() + frames, ramped.begin() + 17);
              const float deltaL = (0.2f - g.left) / 240.0f, deltaR = (0.9f - g.right) / 240.0f;
              path.addRamped(ramped.data(), wantRampL.data(), frames + 17, g.left, deltaL);
              path.addRamped(ramped.data(), wantRampR.data(), frames + 17, g.right, deltaR);
              path.resampleAddRamped(sound.data(), position, step, RampedGains{g.left, deltaL, g.right, deltaR, 17},
                                     rampL.data(), rampR.data(), frames);
              EXPECT_EQ(std::memcmp(rampL.data(), wantRampL.data() + 17, count * sizeof(float)), 0)
                  << path.name << ", ramped, full scale " << fullScale << ", gain " << g.left;
              EXPECT_EQ(std::memcmp(rampR.data(), wantRampR.data() + 17, count * sizeof(float)), 0)
                  << path.name << ", ramped, full scale " << fullScale << ", gain " << g.right;
            } else {
              path.resampleStereo(sound.data(), position, step, left.data(), right.data(), frames);
              path.addSteadyStereo(left.data(), right.data(), wantL.data(), wantR.data(), frames, g.left, g.right);
              path.resampleAddStereo(sound.data(), position, step, g.left, g.right, mixL.data(), mixR.data(), frames);
            }
            EXPECT_EQ(std::memcmp(mixL.data(), wantL.data(), count * sizeof(float)), 0)
                << path.name << ", channels " << channels << ", full scale " << fullScale << ", gains " << g.left << " "
                << g.right;
            EXPECT_EQ(std::memcmp(mixR.data(), wantR.data(), count * sizeof(float)), 0)
                << path.name << ", channels " << channels << ", full scale " << fullScale << ", gains " << g.left << " "
                << g.right;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ResamplePathsAtEdges,
    ::testing::Values(
        EdgeCase{"ForwardFromTheFirstFrame", 1.0, 1.0, 256}, EdgeCase{"ForwardToTheLastFrame", 1.37, 250.3, 256},
        EdgeCase{"ForwardSlowToTheLastFrame", 0.5, 470.75, 256}, EdgeCase{"ForwardFastToTheLastFrame", 2.0, 100.0, 256},
        EdgeCase{"ForwardAtTheOutputRate", 44100.0 / 48000.0, 360.999, 256},
        EdgeCase{"BackwardToTheFirstFrame", -1.3, 300.9, 256}, EdgeCase{"BackwardFromTheLastFrame", -0.75, 596.99, 256},
        EdgeCase{"BackwardFastToTheFirstFrame", -2.0, 500.5, 256}, EdgeCase{"FarFasterThanRealTime", 12.7, 2.0, 256},
        EdgeCase{"StandingStill", 0.0, 597.5, 19}, EdgeCase{"FewerFramesThanOneVector", 0.9, 595.2, 7},
        EdgeCase{"OneVectorAndATail", -1.1, 20.0, 13}, EdgeCase{"OneFrame", 1.3, 596.5, 1},
        EdgeCase{"SixteenAndOneToTheLastFrame", 0.75, 584.0, 17},
        // The fastest step whose sixteen frames' taps fit in
        // a window of 32 (28/15, the AVX-512 kernel's limit),
        // from a fraction near 1, so that the last frame's
        // last tap is the window's last frame.
        EdgeCase{"FastestStepOfOneWindow", 1.8666, 10.99999, 256},
        EdgeCase{"FastestStepOfOneWindowToTheLastFrame", 1.8666, 120.99999, 256},
        EdgeCase{"JustTooFastForOneWindow", 1.8667, 3.5, 256},
        EdgeCase{"TwiceTheSpeedOfA44kSoundAt48k", 2.0 * 44100.0 / 48000.0, 150.5, 256},
        // The AVX2 kernels' windows of eight frames: one up
        // to a step of one source frame, two up to 15/7, each
        // to the sound's last frame from a fraction near 1.
        EdgeCase{"OneSourceFrameAFrameToTheLastFrame", 1.0, 343.99999, 256},
        // A group whose window would end one frame past the
        // sound where the run's last frame does not.
        EdgeCase{"SlowToTheLastFrameAWindowShort", 0.4, 495.5, 256},
        // The same for the AVX-512 kernel's windows of sixteen.
        EdgeCase{"SlowToTheLastFrameASixteenWindowShort", 0.5, 471.05, 256},
        EdgeCase{"ToTheLastFrameAThirtyTwoWindowShort", 1.37, 260.15, 256},
        EdgeCase{"JustFasterThanOneSourceFrameAFrame", 1.0000001, 343.99999, 256},
        EdgeCase{"FastestStepOfTwoWindowsToTheLastFrame", 2.142857, 60.99999, 256},
        EdgeCase{"JustTooFastForTwoWindows", 2.1429, 60.99999, 256},
        EdgeCase{"HalfTheSpeedOfA44kSoundAt48k", 0.5 * 44100.0 / 48000.0, 470.3, 256}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// The whole mixer through each table (useKernels): a scene of mono and
// stereo voices at many speeds, ramping and steady, comes out of a table
// that does the portable operations exactly as the portable table's, to
// the bit, and out of a fused one within its deviation for each of the
// voices summed.
TEST(KernelTable, EveryTableMixesASceneAsThePortableOneDoes) {
  using test::OfflineSystem;
  test::ScratchFolder folder;
  const std::string mono = test::writeTone(folder.path("mono.wav"), test::Tone{.hz = 310, .rate = 44100});
  const std::string stereo =
      test::writeTone(folder.path("stereo.wav"), test::Tone{.hz = 620, .rightAmplitude = 0.2, .channels = 2});
  constexpr int kVoices = 12;
  const auto render = [&](InstructionSet set) {
    OfflineSystem system(kVoices);
    EXPECT_EQ(useKernels(system.get(), set), DUET_OK);
    DUET_SOUND* sounds[] = {system.load(mono, DUET_SOFTWARE | DUET_LOOP_NORMAL), system.load(stereo)};
    std::vector<DUET_CHANNEL*> voices;
    for (int v = 0; v < kVoices; ++v) {
      voices.push_back(system.play(sounds[v % 2], false));
      DuetAudio_Channel_SetFrequency(voices.back(), 20000.0f + 3100.0f * float(v));
      DuetAudio_Channel_SetPan(voices.back(), -0.9f + 0.15f * float(v));
    }
    DuetAudio_System_Update(system.get());
    std::vector<float> out = system.render(700);
    for (int v = 0; v < kVoices; v += 3) DuetAudio_Channel_SetVolume(voices[size_t(v)], 0.3f);  // ramps
    DuetAudio_System_Update(system.get());
    return test::join(out, system.render(1500));
  };
  const std::vector<float> want = render(InstructionSet::Portable);
  ASSERT_GT(test::rms(want), 0.05);
  for (const MixKernels* table : supportedTables()) {
    const std::vector<float> got = render(table->set);
    ASSERT_EQ(got.size(), want.size());
    const float bound = table->maxDeviationFromPortable * kVoices * 4;  // taps and gains, each voice
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], bound) << table->name << ", sample " << i;
  }
  OfflineSystem system(2);
  EXPECT_EQ(useKernels(system.get(), InstructionSet(99)), DUET_ERR_INVALID_PARAM);
}

}  // namespace
}  // namespace duet::audio
