// Outputs rendered ahead (DuetAudio_OpenOutput) on systems rendered by
// hand: each asks its callback for blocks on a thread of its own, so a
// callback that is held never holds the render (its sound is missing and
// counted, the voices play on); several are summed; one closed from inside
// its own callback returns at once and is called no more; and each close
// leaves the others playing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "audio_engine_streams.h"
#include "audio_test_support.h"

namespace duet::audio::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTwoPi = 6.283185307179586;

// Writes `value` on every channel; counts its calls; may be held inside a
// call (until let go, 5 s at most) or close its own output from inside one.
struct Writer {
  float value = 0.25f;
  std::atomic<int> calls{0};
  std::atomic<bool> hold{false};
  std::atomic<bool> held{false};
  int closeAtCall = -1;
  std::atomic<DUET_OUTPUT*> own{nullptr};  // set once open has returned
  std::atomic<bool> closedInside{false};

  static void write(void* user, float* samples, unsigned frames, int channels) {
    auto& w = *static_cast<Writer*>(user);
    const int call = ++w.calls;
    for (unsigned i = 0; i < frames * unsigned(channels); ++i) samples[i] = w.value;
    if (call == w.closeAtCall) {
      while (!w.own) std::this_thread::yield();
      DuetAudio_CloseOutput(w.own);
      w.closedInside = true;
    }
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (w.hold && Clock::now() < limit) {
      w.held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// Until `done`, or 5 s.
template <typename Done>
bool waitFor(Done done) {
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (!done() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Until the writer's calls stop moving for a while: the queue holds its lead.
void waitUntilFull(const Writer& writer) {
  for (int seen = -1; seen != writer.calls.load();) {
    seen = writer.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

DUET_OUTPUT* open(OfflineSystem& system, Writer& writer, unsigned lead = 1024) {
  DUET_OUTPUT* output = nullptr;
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 2, 256, kOutputRate, lead, &output), DUET_OK);
  writer.own = output;
  return output;
}

TEST(OutputStream, TwoOutputsAreSummedAndClosingOneLeavesTheOther) {
  OfflineSystem system;
  Writer a, b;
  a.value = 0.25f;
  b.value = 0.125f;
  DUET_OUTPUT* first = open(system, a);
  DUET_OUTPUT* second = open(system, b);
  waitUntilFull(a);
  waitUntilFull(b);
  const std::vector<float> both = system.render(512);
  for (float sample : both) ASSERT_FLOAT_EQ(sample, 0.375f);
  ASSERT_EQ(DuetAudio_CloseOutput(first), DUET_OK);
  const int callsAtClose = a.calls;
  system.render(512);  // the first fades out over 5 ms, then is let go of
  waitUntilFull(b);
  const std::vector<float> alone = system.render(256);
  for (float sample : alone) ASSERT_FLOAT_EQ(sample, 0.125f);
  EXPECT_EQ(a.calls, callsAtClose);
  ASSERT_EQ(DuetAudio_CloseOutput(second), DUET_OK);
}

// The callback held inside a call: the renders go on, the voice in them
// whole, the output's frames missing and counted; let go, it is heard again.
TEST(OutputStream, AHeldCallbackNeverHoldsTheRender) {
  ScratchFolder folder;
  OfflineSystem system;
  DUET_SOUND* tone = system.load(writeTone(folder.path("tone.wav"), Tone{.hz = 440, .amplitude = 0.5}),
                                 DUET_SOFTWARE | DUET_LOOP_NORMAL);
  Writer writer;
  DUET_OUTPUT* output = open(system, writer, 512);
  waitUntilFull(writer);
  writer.hold = true;
  system.render(256);  // room for a block: the writer is called, and held
  ASSERT_TRUE(waitFor([&] { return writer.held.load(); }));
  system.play(tone);
  std::vector<float> rendered;
  for (int block = 0; block < 8; ++block) rendered = join(rendered, system.render(256));
  EXPECT_TRUE(writer.held);  // all of it rendered while the callback was held
  unsigned long long misses = 0;
  ASSERT_EQ(DuetAudio_GetOutputMisses(output, &misses), DUET_OK);
  EXPECT_GE(misses, 4u);  // 1792 of the 2048 frames found nothing queued
  const std::vector<float> late(rendered.begin() + 2 * 1024, rendered.end());
  EXPECT_NEAR(peak(channelOf(late, 0)), 0.5, 0.01);  // the voice alone
  EXPECT_NEAR(measuredFrequency(channelOf(late, 0), kOutputRate), 440, 1);
  writer.hold = false;
  waitUntilFull(writer);
  system.close();  // no voice now
  ASSERT_EQ(DuetAudio_CloseOutput(output), DUET_OK);
}

TEST(OutputStream, ClosedFromInsideItsCallbackItReturnsAndIsCalledNoMore) {
  OfflineSystem system;
  Writer writer;
  writer.closeAtCall = 3;
  open(system, writer);
  ASSERT_TRUE(waitFor([&] { return writer.closedInside.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(writer.calls, 3);
  system.render(1024);  // whatever was queued fades out; the mix lets go
  for (float sample : system.render(256)) ASSERT_EQ(sample, 0.0f);
}

// Two outputs closing each other, each from inside its own callback at the
// same moment: neither waits for the other's call (which waits in turn),
// both return, and neither is called again.
TEST(OutputStream, TwoOutputsClosingEachOtherFromInsideTheirCallbacksBothReturn) {
  OfflineSystem system;
  struct Crossed {
    std::atomic<DUET_OUTPUT*> other{nullptr};
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
    std::atomic<int>* ready = nullptr;
    static void write(void* user, float*, unsigned, int) {
      auto& c = *static_cast<Crossed*>(user);
      if (++c.calls != 3) return;
      ++*c.ready;
      const auto limit = Clock::now() + std::chrono::seconds(2);
      while (*c.ready < 2 && Clock::now() < limit) std::this_thread::yield();
      while (!c.other) std::this_thread::yield();
      DuetAudio_CloseOutput(c.other);
      c.returned = true;
    }
  };
  std::atomic<int> ready{0};
  Crossed a, b;
  a.ready = b.ready = &ready;
  DUET_OUTPUT *first = nullptr, *second = nullptr;
  ASSERT_EQ(DuetAudio_OpenOutput(system.get(), Crossed::write, &a, 1, 64, kOutputRate, 64, &first), DUET_OK);
  ASSERT_EQ(DuetAudio_OpenOutput(system.get(), Crossed::write, &b, 1, 64, kOutputRate, 64, &second), DUET_OK);
  a.other = second;
  b.other = first;
  // Rendering makes room for the third calls. Once either has returned
  // both are inside their third calls, and no more room is made: a fourth
  // call of the first to return, before the other's close of it, would be
  // legitimate, and is not what this looks at.
  ASSERT_TRUE(waitFor([&] {
    if (!a.returned && !b.returned) system.render(64);
    return a.returned && b.returned;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(a.calls, 3);
  EXPECT_EQ(b.calls, 3);
}

// Closed from another thread while its callback is held, the close waits
// for that call to end, and none begins after.
TEST(OutputStream, ClosedElsewhereItWaitsForTheCallUnderWayOnly) {
  OfflineSystem system;
  Writer writer;
  DUET_OUTPUT* output = open(system, writer);
  waitUntilFull(writer);
  writer.hold = true;
  system.render(256);  // room for one more block: the writer is called
  ASSERT_TRUE(waitFor([&] { return writer.held.load(); }));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer.hold = false;
  });
  ASSERT_EQ(DuetAudio_CloseOutput(output), DUET_OK);
  const int calls = writer.calls;
  EXPECT_FALSE(writer.hold);  // the close returned after the call ended
  release.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(writer.calls, calls);
}

// What the callback writes reaches the mix as the callback of
// DuetAudio_SetOutputCallback's would: at the mixer's rate, NaN and
// infinities silenced.
TEST(OutputStream, IsConvertedToTheMixersRateAndWhatItMustNotWriteIsSilenced) {
  struct Case {
    int rate;
    float (*sample)(long long frame, int rate);
    double hz;  // 0: silence expected
  };
  const Case cases[] = {
      {24000, [](long long f, int r) { return float(0.5 * std::sin(kTwoPi * 1000.0 * double(f) / r)); }, 1000},
      {44100, [](long long f, int r) { return float(0.5 * std::sin(kTwoPi * 440.0 * double(f) / r)); }, 440},
      {kOutputRate, [](long long f, int) { return f % 2 ? std::numeric_limits<float>::quiet_NaN() : INFINITY; }, 0},
  };
  for (const Case& c : cases) {
    OfflineSystem system;
    struct Source {
      const Case* c;
      long long frame = 0;
      std::atomic<int> calls{0};
      static void write(void* user, float* samples, unsigned frames, int) {
        auto& s = *static_cast<Source*>(user);
        for (unsigned i = 0; i < frames; ++i, ++s.frame) samples[i] = s.c->sample(s.frame, s.c->rate);
        ++s.calls;
      }
    } source{&c};
    DUET_OUTPUT* output = nullptr;
    ASSERT_EQ(DuetAudio_OpenOutput(system.get(), Source::write, &source, 1, 240, c.rate, 4096, &output), DUET_OK);
    for (int seen = -1; seen != source.calls;) {
      seen = source.calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const std::vector<float> left = channelOf(system.render(2048), 0);
    if (c.hz == 0)
      EXPECT_TRUE(allZero(left)) << c.rate;
    else
      EXPECT_NEAR(measuredFrequency(std::vector<float>(left.begin() + 16, left.end()), kOutputRate), c.hz, 1.0)
          << c.rate;
    ASSERT_EQ(DuetAudio_CloseOutput(output), DUET_OK);
  }
}

TEST(OutputStream, RefusesWhatItCannotPlayAndPastSixteenAtOnce) {
  OfflineSystem system;
  Writer writer;
  DUET_OUTPUT* output = nullptr;
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), nullptr, nullptr, 2, 256, kOutputRate, 0, &output),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 0, 256, kOutputRate, 0, &output),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 2, 256, 1000, 0, &output),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 2, 256, kOutputRate, 0, nullptr),
            DUET_ERR_INVALID_PARAM);
  EXPECT_EQ(DuetAudio_OpenOutput(nullptr, Writer::write, &writer, 2, 256, kOutputRate, 0, &output),
            DUET_ERR_INVALID_HANDLE);
  std::vector<DUET_OUTPUT*> opened(16);
  for (DUET_OUTPUT*& one : opened)
    ASSERT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 1, 64, kOutputRate, 0, &one), DUET_OK);
  EXPECT_EQ(DuetAudio_OpenOutput(system.get(), Writer::write, &writer, 1, 64, kOutputRate, 0, &output),
            DUET_ERR_MEMORY);
  for (DUET_OUTPUT* one : opened) ASSERT_EQ(DuetAudio_CloseOutput(one), DUET_OK);
  EXPECT_EQ(DuetAudio_CloseOutput(nullptr), DUET_OK);
}

// The system closed first: its outputs' calls end with it, and their
// handles still close.
TEST(OutputStream, ClosingTheSystemEndsItsOutputs) {
  auto system = std::make_unique<OfflineSystem>();
  Writer writer;
  DUET_OUTPUT* output = open(*system, writer);
  waitUntilFull(writer);
  system.reset();
  const int calls = writer.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(writer.calls, calls);
  EXPECT_EQ(DuetAudio_CloseOutput(output), DUET_OK);
}

}  // namespace
}  // namespace duet::audio::test
