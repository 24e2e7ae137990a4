// The device lister with a stand-in for SDL that can be held, as a frozen
// sound server holds SDL's answer: calls made meanwhile return at once
// with the last answer (none yet: nothing), one thread at most asks,
// and the answer that comes once it is let go is the next call's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "output/device_list.h"

namespace duet::audio::test {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> serverFrozen{false};
std::atomic<int> asked{0};
std::atomic<int> askingNow{0};
std::atomic<int> mostAskingAtOnce{0};

std::vector<DeviceEntry> askTheStandIn() {
  const int now = ++askingNow;
  for (int most = mostAskingAtOnce; now > most && !mostAskingAtOnce.compare_exchange_weak(most, now);) {
  }
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while (serverFrozen && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  DeviceEntry entry;
  entry.name = "answer " + std::to_string(++asked);
  --askingNow;
  return {entry};
}

constexpr ListingWaits kWaits{std::chrono::milliseconds(1000), std::chrono::milliseconds(16)};

// Once the stand-in is let go: the first list whose answer is not `stale`
// (nothing yet, for ""). Asked again until then, since the thread that
// asked hands its answer over a moment after the stand-in has returned,
// and a call in between still gets the one before; 5 s at most.
std::optional<std::vector<DeviceEntry>> firstFreshAnswer(DeviceLister& lister, const std::string& stale) {
  const auto limit = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto listed = lister.list(kWaits);
    if ((listed && (*listed)[0].name != stale) || Clock::now() > limit) return listed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(DeviceLister, AFrozenServerCostsACallNoMoreThanItsWaitAndLeavesOneThreadAskingAtMost) {
  DeviceLister lister(askTheStandIn);
  const auto first = lister.list(kWaits);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[0].name, "answer 1");

  serverFrozen = true;
  for (int frame = 0; frame < 200; ++frame) {
    const auto listed = lister.list(kWaits);
    ASSERT_TRUE(listed);
    ASSERT_EQ((*listed)[0].name, "answer 1") << "frame " << frame;
  }
  EXPECT_EQ(mostAskingAtOnce, 1);
  EXPECT_EQ(askingNow, 1);  // the one thread asking, held

  serverFrozen = false;
  const auto thawed = firstFreshAnswer(lister, "answer 1");  // the held answer, or a fresher one
  ASSERT_TRUE(thawed);
  EXPECT_NE((*thawed)[0].name, "answer 1");
  EXPECT_EQ(mostAskingAtOnce, 1);
}

TEST(DeviceLister, BeforeAnyAnswerAFrozenServerGivesNothingAfterTheFirstWait) {
  serverFrozen = true;
  DeviceLister lister(askTheStandIn);
  EXPECT_FALSE(lister.list(ListingWaits{std::chrono::milliseconds(50), std::chrono::milliseconds(16)}));
  EXPECT_FALSE(lister.list(kWaits));  // at once: its thread still asks
  serverFrozen = false;
  EXPECT_TRUE(firstFreshAnswer(lister, ""));
}

}  // namespace
}  // namespace duet::audio::test
