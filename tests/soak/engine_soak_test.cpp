// A long seeded run of engine calls, rendered offline between them: the
// engine must take whatever it is handed without a crash, a sanitizer
// report, a growing heap, or a sample that no speaker should get.
#include <gtest/gtest.h>

#include <cstdlib>

#include "random_caller.h"
#include "soak_support.h"

namespace duet::soak {
namespace {

constexpr long kCalls = 100000;
constexpr long kWarmUpCalls = 20000;
// Loose on purpose: the heap is measured twice in the same quiet state, so
// anything the engine keeps per call would show as megabytes by the end.
constexpr size_t kHeapGrowthAllowed = 512 * 1024;

uint64_t soakSeed() {
  const char* chosen = std::getenv("DUET_SOAK_SEED");
  return chosen ? std::strtoull(chosen, nullptr, 0) : 20240607;
}

// Every sound released and freed, the system closed and opened afresh:
// the same state at every measurement, whatever came before.
size_t heapInQuietState(RandomCaller& caller) {
  caller.releaseEverything();
  caller.reopen();
  return liveHeapBytes();
}

TEST(EngineSoak, SurvivesAHundredThousandWildCallsWithSteadyHeapAndSaneOutput) {
  ScratchFolder folder;
  const uint64_t seed = soakSeed();
  RecordProperty("seed", std::to_string(seed));
  RandomCaller caller(seed, writeSoakFixtures(folder), openOfflineSystem(32), {});

  while (caller.tally().calls < kWarmUpCalls) caller.step();
  const size_t heapAfterWarmUp = heapInQuietState(caller);
  while (caller.tally().calls < kCalls) caller.step();
  const size_t heapAtEnd = heapInQuietState(caller);
  DuetAudio_System_Close(caller.system());
  RecordProperty("heap_after_warm_up", std::to_string(heapAfterWarmUp));
  RecordProperty("heap_at_end", std::to_string(heapAtEnd));

  const CallTally& tally = caller.tally();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (DUET_SOAK_SEED repeats a run)");
  EXPECT_EQ(tally.badBlocks, 0) << "blocks with a NaN, an infinity or a sample beyond [-1, 1]";
  EXPECT_EQ(tally.unknownResults, 0);
  EXPECT_EQ(tally.madeUpHandlesTaken, 0) << "a handle the engine never made was taken for a real one";
  EXPECT_LE(heapAtEnd, heapAfterWarmUp + kHeapGrowthAllowed)
      << "heap after warm-up " << heapAfterWarmUp << " bytes, at the end " << heapAtEnd;
  // The run must have made sound, or it proves nothing about the mix.
  EXPECT_GT(tally.soundsLoaded, 1000);
  EXPECT_GT(tally.voicesStarted, 5000);
  EXPECT_GT(tally.loudest, 0.1f);
}

}  // namespace
}  // namespace duet::soak
