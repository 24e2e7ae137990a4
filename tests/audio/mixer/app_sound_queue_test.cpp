// The queue of a program's sound rendered ahead: silent until it has held
// its lead once, then first in first out; a block that finds too few frames
// plays those and silence, and counts a miss; a fade ramps what is queued
// to silence, from the last frame held where too few are queued, and ends
// the reads; each read tells the writer when it was
// made and how far it read; one writer and one reader on two threads keep
// every frame in order, and the writer sees each read's two figures
// together.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "mixer/app_sound_queue.h"

namespace duet::audio::test {
namespace {

std::vector<float> ramp(uint32_t frames, float from) {
  std::vector<float> samples(frames);
  for (uint32_t i = 0; i < frames; ++i) samples[i] = from + float(i);
  return samples;
}

// What a block of `frames` adds to silent sides.
std::vector<float> read(AppSoundQueue& queue, int frames, std::vector<float>* right = nullptr) {
  std::vector<float> left(size_t(frames), 0.0f), other(size_t(frames), 0.0f);
  queue.addTo(left.data(), other.data(), frames);
  if (right) *right = other;
  return left;
}

TEST(AppSoundQueue, SilentUntilItHeldItsLeadThenFirstInFirstOut) {
  AppSoundQueue queue(1024, 256);
  const std::vector<float> first = ramp(128, 1), second = ramp(128, 129);
  const std::vector<float> minus = ramp(128, -1000);
  queue.push(first.data(), minus.data(), 128);
  EXPECT_EQ(read(queue, 64), std::vector<float>(64, 0.0f));  // not yet primed
  EXPECT_EQ(queue.misses(), 0u);
  queue.push(second.data(), minus.data(), 128);
  std::vector<float> right;
  const std::vector<float> left = read(queue, 200, &right);
  EXPECT_EQ(left, ramp(200, 1));
  EXPECT_EQ(std::vector<float>(right.begin(), right.begin() + 128), minus);
  EXPECT_EQ(queue.queued(), 56u);
}

TEST(AppSoundQueue, ABlockThatFindsTooFewPlaysThemAndSilenceAndCountsAMiss) {
  AppSoundQueue queue(512, 100);
  const std::vector<float> frames = ramp(100, 1);
  queue.push(frames.data(), frames.data(), 100);
  std::vector<float> expected = ramp(100, 1);
  expected.resize(160, 0.0f);
  EXPECT_EQ(read(queue, 160), expected);
  EXPECT_EQ(queue.misses(), 1u);
  EXPECT_EQ(read(queue, 64), std::vector<float>(64, 0.0f));
  EXPECT_EQ(queue.misses(), 2u);
  queue.push(frames.data(), frames.data(), 100);
  EXPECT_EQ(read(queue, 100), ramp(100, 1));  // late frames are heard, late
  EXPECT_EQ(queue.misses(), 2u);
}

TEST(AppSoundQueue, AFadeRampsWhatIsQueuedToSilenceAndEndsTheReads) {
  AppSoundQueue queue(1024, 512);
  const std::vector<float> ones(512, 1.0f);
  queue.push(ones.data(), ones.data(), 512);
  queue.fadeOut(240);
  const std::vector<float> faded = read(queue, 300);
  for (int i = 0; i < 240; ++i) ASSERT_NEAR(faded[size_t(i)], 1.0 - (i + 1) / 240.0, 1e-5) << i;
  for (int i = 240; i < 300; ++i) ASSERT_EQ(faded[size_t(i)], 0.0f);
  EXPECT_TRUE(queue.faded());
  EXPECT_FALSE(queue.released());  // the mix's to say
  EXPECT_EQ(read(queue, 64), std::vector<float>(64, 0.0f));
}

// Fewer frames queued than the fade takes (a writer just ahead of the
// reads): the fade goes on from the last frame, held, to silence, in small
// steps across the blocks, and no block of it counts as a miss.
TEST(AppSoundQueue, AFadeThatRunsOutOfFramesGoesOnFromTheLastOneHeld) {
  AppSoundQueue queue(1024, 100);
  const std::vector<float> half(100, 0.5f);
  queue.push(half.data(), half.data(), 100);
  queue.fadeOut(240);
  std::vector<float> faded = read(queue, 128);
  const std::vector<float> more = read(queue, 128);
  faded.insert(faded.end(), more.begin(), more.end());
  for (int i = 0; i < 240; ++i) ASSERT_NEAR(faded[size_t(i)], 0.5 * (1.0 - (i + 1) / 240.0), 1e-5) << i;
  for (size_t i = 240; i < faded.size(); ++i) ASSERT_EQ(faded[i], 0.0f) << i;
  EXPECT_TRUE(queue.faded());
  EXPECT_EQ(queue.misses(), 0u);
}

TEST(AppSoundQueue, OneThatFadesBeforeItWasHeardEndsAtOnce) {
  AppSoundQueue queue(1024, 512);
  queue.fadeOut(240);
  read(queue, 64);
  EXPECT_TRUE(queue.faded());
}

TEST(AppSoundQueue, EachReadTellsWhenItWasMadeAndHowFarItRead) {
  AppSoundQueue queue(1024, 128);
  EXPECT_EQ(queue.lastTake().at, 0);
  const std::vector<float> frames = ramp(200, 1);
  queue.push(frames.data(), frames.data(), 200);
  const int64_t before = std::chrono::steady_clock::now().time_since_epoch().count();
  read(queue, 150);
  const int64_t after = std::chrono::steady_clock::now().time_since_epoch().count();
  AppSoundQueue::Take take = queue.lastTake();
  EXPECT_GE(take.at, before);
  EXPECT_LE(take.at, after);
  EXPECT_EQ(take.end, 150u);
  read(queue, 100);  // a miss: it read the 50 there were
  EXPECT_EQ(queue.lastTake().end, 200u);
  EXPECT_GE(queue.lastTake().at, take.at);
}

// Writer and reader on two threads, the reader taking uneven blocks: every
// frame comes out once, in order, with no more than the capacity queued;
// the reads the writer sees go forward, in time and frames both.
TEST(AppSoundQueue, OneWriterAndOneReaderOnTwoThreadsKeepEveryFrameInOrder) {
  constexpr uint32_t kFrames = 200000;
  AppSoundQueue queue(1024, 256);
  bool takesForward = true;
  std::thread writer([&] {
    std::vector<float> chunk(100);
    AppSoundQueue::Take seen;
    for (uint32_t done = 0; done < kFrames;) {
      const AppSoundQueue::Take take = queue.lastTake();
      takesForward = takesForward && take.at >= seen.at && take.end >= seen.end && take.end <= done;
      seen = take;
      const uint32_t n = std::min<uint32_t>({100, queue.room(), kFrames - done});
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      for (uint32_t i = 0; i < n; ++i) chunk[i] = float(done + i + 1);
      queue.push(chunk.data(), chunk.data(), n);
      done += n;
    }
  });
  std::vector<float> heard;
  const int sizes[] = {64, 37, 128, 1, 255};
  for (int block = 0; heard.size() < kFrames; ++block) {
    for (float sample : read(queue, sizes[block % 5]))
      if (sample != 0.0f) heard.push_back(sample);
    std::this_thread::yield();
  }
  writer.join();
  for (uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(heard[i], float(i + 1)) << i;
  EXPECT_TRUE(takesForward);
}

}  // namespace
}  // namespace duet::audio::test
