// The pacing of a program's sound rendered ahead on a device system: one
// device block is asked for before the first take; then each block just
// before the take it is due for, by the cushion; a take that found its
// frames late, or missed them, grows the cushion at once by the
// shortfall; takes with room to spare shrink it slowly, once the hold
// after a growth is over (a miss at the most already holds nothing), never below the guard nor past the lead; a
// device that stops taking is not rendered for without end.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/lead_pacer.h"

namespace duet::audio::test {
namespace {

using Clock = LeadPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr uint32_t kBlock = 480;  // 10 ms at 48 kHz
constexpr int kRate = 48000;
constexpr uint32_t kLead = 2 * kBlock;
const Clock::time_point kStart = Clock::now();

AppSoundQueue::Take takeAt(Clock::duration after, uint64_t end) {
  return {(kStart + after).time_since_epoch().count(), end};
}

// Takes every 10 ms from 10 ms on, each block queued `margin` before its
// take, the misses staying at `misses`.
void feedTakes(LeadPacer& pacer, int from, int count, Clock::duration margin, uint64_t misses = 0) {
  for (int i = from; i < from + count; ++i) {
    const Clock::duration at = milliseconds(10 * (i + 1));
    pacer.pushed(uint64_t(i + 1) * kBlock, kStart + at - margin);
    pacer.took(takeAt(at, uint64_t(i + 1) * kBlock), misses);
  }
}

TEST(LeadPacer, AsksForOneBlockUntilTheFirstTakeThenEachJustBeforeItsTake) {
  LeadPacer pacer(kBlock, kRate, kLead);
  EXPECT_EQ(pacer.wanted(kStart), kBlock);
  // The cushion starts at the lead: two blocks ahead.
  EXPECT_EQ(pacer.cushion(), milliseconds(20));
  pacer.pushed(kBlock, kStart);
  pacer.took(takeAt(milliseconds(10), kBlock), 0);
  EXPECT_EQ(pacer.wanted(kStart + milliseconds(11)), 3 * kBlock);
  // Takes with 8 ms to spare bring it down to the guard.
  feedTakes(pacer, 1, 1000, milliseconds(8));
  EXPECT_LE(pacer.cushion(), LeadPacer::kGuard + microseconds(100));
  const Clock::duration cushion = pacer.cushion();
  const Clock::time_point last = kStart + milliseconds(10 * 1001);  // the newest take
  const uint64_t end = 1001ull * kBlock;
  EXPECT_EQ(pacer.wanted(last), end);
  EXPECT_EQ(pacer.nextRise(last), last + milliseconds(10) - cushion);
  EXPECT_EQ(pacer.wanted(last + milliseconds(10) - cushion), end);
  EXPECT_EQ(pacer.wanted(last + milliseconds(10) - cushion + microseconds(1)), end + kBlock);
}

TEST(LeadPacer, ALateBlockOrAMissGrowsTheCushionAtOnceAndItShrinksOnlyAfterTheHold) {
  struct Case {
    const char* what;
    Clock::duration margin;
    bool missed;
    Clock::duration grownAtLeast;
  };
  const Case cases[] = {
      {"queued 0.5 ms before its take", microseconds(500), false, microseconds(1500)},
      {"queued after its take", -milliseconds(1), false, milliseconds(3)},
      {"a miss", milliseconds(5), true, 2 * LeadPacer::kGuard},
  };
  for (const Case& c : cases) {
    LeadPacer pacer(kBlock, kRate, 4 * kBlock);
    feedTakes(pacer, 0, 1000, milliseconds(3));
    const Clock::duration before = pacer.cushion();
    const Clock::duration at = milliseconds(10 * 1001);
    pacer.pushed(1001ull * kBlock, kStart + at - c.margin);
    pacer.took(takeAt(at, 1001ull * kBlock), c.missed ? 1 : 0);
    const Clock::duration grown = pacer.cushion();
    EXPECT_GE(grown - before, c.grownAtLeast - microseconds(1)) << c.what;
    // Within the hold, takes with room to spare leave it as it is.
    const uint64_t misses = c.missed ? 1 : 0;
    const int held = int(LeadPacer::kHold / milliseconds(10));
    feedTakes(pacer, 1001, held - 1, milliseconds(9), misses);
    EXPECT_EQ(pacer.cushion(), grown) << c.what;
    feedTakes(pacer, 1000 + held, 10, milliseconds(9), misses);
    EXPECT_LT(pacer.cushion(), grown) << c.what;
    EXPECT_GT(pacer.cushion(), grown - milliseconds(2)) << c.what;  // slowly
  }
}

// A new output's device taking its first blocks in a burst: the cushion,
// at the lead already, shrinks on from the next take.
TEST(LeadPacer, AMissAtTheMostAlreadyHoldsNothing) {
  LeadPacer pacer(kBlock, kRate, kLead);
  pacer.pushed(kBlock, kStart);
  pacer.took(takeAt(milliseconds(10), kBlock), 1);
  EXPECT_EQ(pacer.cushion(), milliseconds(20));
  feedTakes(pacer, 1, 10, milliseconds(9), 1);
  EXPECT_LT(pacer.cushion(), milliseconds(20));
}

// At the most, one block's time, it asks for one block ahead of a take
// it has not seen yet, as the lead asked for: not two.
TEST(LeadPacer, ACushionOfOneBlocksTimeAsksForOneBlockAhead) {
  LeadPacer pacer(kBlock, kRate, kBlock);
  for (int i = 0; i < 10; ++i) {
    pacer.pushed(uint64_t(i + 1) * kBlock, kStart + milliseconds(10 * (i + 1)));
    pacer.took(takeAt(milliseconds(10 * (i + 1)), uint64_t(i + 1) * kBlock), uint64_t(i + 1));
  }
  ASSERT_EQ(pacer.cushion(), milliseconds(10));
  // The take due at 110 ms not seen yet: its block and no more.
  EXPECT_EQ(pacer.wanted(kStart + milliseconds(110) + microseconds(500)), 11u * kBlock);
}

TEST(LeadPacer, TheCushionStaysBetweenTheGuardAndTheLead) {
  LeadPacer pacer(kBlock, kRate, kLead);
  for (int i = 0; i < 50; ++i) {
    pacer.pushed(uint64_t(i + 1) * kBlock, kStart + milliseconds(10 * (i + 1)));
    pacer.took(takeAt(milliseconds(10 * (i + 1)), uint64_t(i + 1) * kBlock), uint64_t(i + 1));
  }
  EXPECT_EQ(pacer.cushion(), milliseconds(20));
  feedTakes(pacer, 50, 5000, milliseconds(9), 50);
  EXPECT_GE(pacer.cushion(), LeadPacer::kGuard);
  // A lead shorter than a device block is one block.
  EXPECT_EQ(LeadPacer(kBlock, kRate, 10).cushion(), milliseconds(10));
}

TEST(LeadPacer, AThreadThatWokeLateKeepsTheCushionAtLeastThatAndTheGuard) {
  LeadPacer pacer(kBlock, kRate, 4 * kBlock);
  feedTakes(pacer, 0, 3000, milliseconds(9));
  ASSERT_EQ(pacer.cushion(), LeadPacer::kGuard);
  pacer.woke(milliseconds(3), kStart + milliseconds(30005));
  EXPECT_EQ(pacer.cushion(), milliseconds(3) + LeadPacer::kGuard);
  pacer.woke(milliseconds(1), kStart + milliseconds(30006));
  EXPECT_EQ(pacer.cushion(), milliseconds(3) + LeadPacer::kGuard);
  pacer.woke(milliseconds(100), kStart + milliseconds(30007));
  EXPECT_EQ(pacer.cushion(), milliseconds(40));  // the lead, at most
}

// A device whose takes come late now and then is foreseen on its
// schedule, not from the late take.
TEST(LeadPacer, ALateTakeDoesNotPutTheNextOneLater) {
  LeadPacer pacer(kBlock, kRate, kLead);
  feedTakes(pacer, 0, 1000, milliseconds(9));  // the last at 10 s
  ASSERT_EQ(pacer.cushion(), LeadPacer::kGuard);
  pacer.pushed(1001 * kBlock, kStart + milliseconds(10005));
  pacer.took(takeAt(milliseconds(10014), 1001 * kBlock), 0);  // 4 ms late
  // Due at 10.020 s (and the schedule's drift, 10 us a block at most), not 10.024.
  const Clock::time_point rise = pacer.nextRise(kStart + milliseconds(10014));
  EXPECT_GE(rise + pacer.cushion(), kStart + milliseconds(10020));
  EXPECT_LE(rise + pacer.cushion(), kStart + milliseconds(10020) + microseconds(20));
  EXPECT_EQ(pacer.wanted(rise), 1001 * kBlock);
  EXPECT_EQ(pacer.wanted(rise + microseconds(1)), 1002 * kBlock);
}

TEST(LeadPacer, ADeviceThatStopsTakingIsRenderedForNoFurther) {
  LeadPacer pacer(kBlock, kRate, kLead);
  feedTakes(pacer, 0, 10, milliseconds(5));
  const uint64_t soon = pacer.wanted(kStart + milliseconds(110));
  EXPECT_EQ(pacer.wanted(kStart + std::chrono::seconds(30)), soon);
}

}  // namespace
}  // namespace duet::audio::test
