// The program's own sound in a system's mix (DuetAudio_SetOutputCallback),
// on systems rendered by hand: what the callback writes is what the mix
// plays, beside the voices and under the one limiter; its blocks are asked
// for in order, of the size it asked, whatever the render's; what it must
// not write is silenced; its rate is converted; once removed, it is never
// called again, even with another thread rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "audio_engine_streams.h"
#include "audio_test_support.h"
#include "mixer/callback_source.h"

namespace duet::audio::test {
namespace {

// A callback that writes a ramp numbered by frame (so the order and the
// size of the blocks show in the output), or what the test sets.
struct Writer {
  int channels = 2;
  unsigned blocks = 0;
  unsigned lastFrames = 0;
  long long frame = 0;
  float value(long long f, int c) const { return float((f % 1000) + 1) / 2000.0f * (c == 0 ? 1.0f : -1.0f); }
  static void write(void* user, float* samples, unsigned frames, int channels) {
    auto& w = *static_cast<Writer*>(user);
    ++w.blocks;
    w.lastFrames = frames;
    for (unsigned i = 0; i < frames; ++i, ++w.frame)
      for (int c = 0; c < channels; ++c) samples[i * unsigned(channels) + unsigned(c)] = w.value(w.frame, c);
  }
};

TEST(OutputCallback, PlaysWhatItWritesInOrderWhateverTheRenderSizes) {
  OfflineSystem system;
  Writer writer;
  ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Writer::write, &writer, 2, 256, kOutputRate), DUET_OK);
  std::vector<float> out;
  for (int frames : {100, 300, 1, 1024, 2000}) out = join(out, system.render(frames));
  ASSERT_EQ(out.size(), size_t(2 * 3425));
  for (size_t f = 0; f < out.size() / 2; ++f) {
    ASSERT_EQ(out[2 * f], writer.value((long long)f, 0)) << "frame " << f;
    ASSERT_EQ(out[2 * f + 1], writer.value((long long)f, 1)) << "frame " << f;
  }
  EXPECT_EQ(writer.lastFrames, 256u);
  EXPECT_EQ(writer.blocks, 14u);  // 3425 frames: 13 whole blocks and part of a 14th, asked for when needed
}

// The layouts: mono on both sides at its level, the first two of more.
TEST(OutputCallback, MonoPlaysOnBothSidesAndPastTwoChannelsTheFirstTwo) {
  for (int channels : {1, 2, 3, 6}) {
    OfflineSystem system;
    Writer writer;
    ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Writer::write, &writer, channels, 64, kOutputRate), DUET_OK);
    const std::vector<float> out = system.render(200);
    for (size_t f = 0; f < 200; ++f) {
      ASSERT_EQ(out[2 * f], writer.value((long long)f, 0)) << channels << " channels, frame " << f;
      ASSERT_EQ(out[2 * f + 1], writer.value((long long)f, channels == 1 ? 0 : 1)) << channels << " channels";
    }
  }
}

struct Constant {
  float value;
  static void write(void* user, float* samples, unsigned frames, int channels) {
    const float v = static_cast<Constant*>(user)->value;
    std::fill(samples, samples + frames * unsigned(channels), v);
  }
};

TEST(OutputCallback, NanAndInfinitiesAreSilenceAndHugeValuesCannotOverflow) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float written;
    float heard;  // limiter off: the raw sum, clamped to [-1, 1]
  };
  for (Case c : {Case{nan, 0.0f}, Case{inf, 0.0f}, Case{-inf, 0.0f}, Case{3e38f, 1.0f}, Case{-0.25f, -0.25f}}) {
    OfflineSystem system;
    Constant constant{c.written};
    ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Constant::write, &constant, 2, 128, kOutputRate), DUET_OK);
    for (float sample : system.render(512)) ASSERT_EQ(sample, c.heard) << "written " << c.written;
  }
}

// A loud voice and a loud stream together pass full scale: the limiter,
// on as in every system, holds their sum under its ceiling, and with it
// off the sum is the two added.
TEST(OutputCallback, SumsWithTheVoicesUnderTheLimiter) {
  ScratchFolder folder;
  const std::string tone = writeTone(folder.path("tone.wav"), Tone{.hz = 300, .amplitude = 0.7});
  for (Limiter limiter : {Limiter::off, Limiter::on}) {
    OfflineSystem system(4, kOutputRate, limiter);
    Constant constant{0.6f};
    ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Constant::write, &constant, 1, 256, kOutputRate), DUET_OK);
    system.play(system.load(tone, DUET_SOFTWARE | DUET_LOOP_NORMAL));
    const std::vector<float> left = channelOf(system.render(9600), 0);
    if (limiter == Limiter::off)
      EXPECT_NEAR(peak(left), 1.0, 1e-6);  // 0.7 + 0.6 clamped
    else
      EXPECT_LE(peak(left), 0.891251);
    EXPECT_GT(peak(left), 0.85);
  }
}

// A 24 kHz stream on a 48 kHz mix: its blocks come at half the pace and
// its 1 kHz sine is heard at 1 kHz.
struct Sine {
  double hz, rate, phase = 0;
  unsigned blocks = 0;
  static void write(void* user, float* samples, unsigned frames, int channels) {
    auto& s = *static_cast<Sine*>(user);
    ++s.blocks;
    for (unsigned i = 0; i < frames; ++i, s.phase += 2 * M_PI * s.hz / s.rate)
      for (int c = 0; c < channels; ++c) samples[i * unsigned(channels) + unsigned(c)] = float(0.5 * std::sin(s.phase));
  }
};

TEST(OutputCallback, AnotherRateIsConvertedToTheMixers) {
  OfflineSystem system;
  Sine sine{1000, 24000};
  ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Sine::write, &sine, 2, 240, 24000), DUET_OK);
  const std::vector<float> left = channelOf(system.render(48000), 0);
  EXPECT_NEAR(measuredFrequency(left, kOutputRate), 1000.0, 0.5);
  EXPECT_NEAR(rms(left, 4800), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(double(sine.blocks), 24000.0 / 240, 1);
}

// Removal waits for a block in progress, so the callback may go away the
// moment it returns: with a thread rendering flat out, no call starts
// after it.
TEST(OutputCallback, IsNeverCalledOnceRemoved) {
  OfflineSystem system;
  struct Counter {
    std::atomic<int> calls{0};
    static void write(void* user, float*, unsigned, int) { static_cast<Counter*>(user)->calls.fetch_add(1); }
  };
  std::atomic<bool> rendering{true};
  std::thread renderer([&] {
    std::vector<float> out(2 * 64);
    while (rendering.load()) DuetAudio_Render(system.get(), out.data(), 64);
  });
  for (int round = 0; round < 200; ++round) {
    Counter counter;
    ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), Counter::write, &counter, 2, 16, kOutputRate), DUET_OK);
    while (counter.calls.load() < 2) std::this_thread::yield();
    ASSERT_EQ(DuetAudio_SetOutputCallback(system.get(), nullptr, nullptr, 0, 0, 0), DUET_OK);
    const int calls = counter.calls.load();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(counter.calls.load(), calls) << "round " << round;
  }
  rendering.store(false);
  renderer.join();
}

TEST(OutputCallback, RefusesWhatItCannotPlay) {
  OfflineSystem system;
  Writer writer;
  struct Case {
    int channels;
    unsigned frames;
    int rate;
  };
  for (Case c : {Case{0, 256, 48000}, Case{33, 256, 48000}, Case{2, 0, 48000}, Case{2, 8193, 48000}, Case{2, 256, 7999},
                 Case{2, 256, 384001}})
    EXPECT_EQ(DuetAudio_SetOutputCallback(system.get(), Writer::write, &writer, c.channels, c.frames, c.rate),
              DUET_ERR_INVALID_PARAM)
        << c.channels << " channels, " << c.frames << " frames, " << c.rate << " Hz";
  EXPECT_EQ(DuetAudio_SetOutputCallback(nullptr, Writer::write, &writer, 2, 256, 48000), DUET_ERR_INVALID_HANDLE);
  EXPECT_TRUE(allZero(system.render(256)));
  EXPECT_EQ(writer.blocks, 0u);
}

// Taken out of a system with a device, the source fades over the voices'
// 5 ms ramp from its next block, a straight line down to silence, and its
// callback is asked for nothing more.
TEST(OutputCallback, ASourceFadesOutInAStraightLineAndThenAsksForNothing) {
  Constant constant{0.5f};
  struct Counting {
    Constant* constant;
    int blocks = 0;
    static void write(void* user, float* samples, unsigned frames, int channels) {
      auto& c = *static_cast<Counting*>(user);
      ++c.blocks;
      Constant::write(c.constant, samples, frames, channels);
    }
  } counting{&constant};
  CallbackSource source(Counting::write, &counting, 1, 64, kOutputRate, kOutputRate);
  std::vector<float> left(512, 0.0f), right(512, 0.0f);
  source.addTo(left.data(), right.data(), 128);
  source.fadeOut(240);
  source.addTo(left.data() + 128, right.data() + 128, 384);
  EXPECT_TRUE(source.faded());
  for (int i = 0; i < 128; ++i) ASSERT_EQ(left[size_t(i)], 0.5f);
  for (int i = 0; i < 240; ++i) ASSERT_NEAR(left[size_t(128 + i)], 0.5 * (1.0 - (i + 1) / 240.0), 1e-5) << i;
  for (int i = 368; i < 512; ++i) ASSERT_EQ(left[size_t(i)], 0.0f);
  const int blocks = counting.blocks;
  source.addTo(left.data(), right.data(), 512);
  EXPECT_EQ(counting.blocks, blocks);
  EXPECT_EQ(left, right);
}

}  // namespace
}  // namespace duet::audio::test
