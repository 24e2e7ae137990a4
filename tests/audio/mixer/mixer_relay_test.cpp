// A mixer relayed to a far one (a browser page's audio worklet): every post,
// retirement, limiter switch and source goes across at once, the far
// mixer's reports are served as the near one's own, and when the relay is
// lost the near mixer renders from the newest settings. The relay here is a
// loopback to a second mixer in the same memory, rendered by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_test_support.h"
#include "mixer/mixer.h"

namespace duet::audio::test {
namespace {

constexpr int kVoices = 4;

// A second of a 1 kHz sine, mono, 48 kHz.
DecodedSound sineSound() {
  std::vector<float> samples(kOutputRate);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(0.8 * std::sin(2 * M_PI * 1000.0 * double(i) / kOutputRate));
  return DecodedSound(SampleBuffer(samples), SoundFormat{uint32_t(kOutputRate), 1, kOutputRate});
}

class LoopbackRelay final : public VoiceRelay {
 public:
  explicit LoopbackRelay(Mixer& far) : far_(far) {}

  void attach(RelayHome* home, int voices) override {
    home_ = home;
    attachedVoices = voices;
  }
  void posted(int voice, const VoiceProps& props) override {
    ++posts;
    far_.post(voice, props);
  }
  void retiring(const PlayableSound& sound) override { retired.push_back(&sound); }
  void limiterWanted(bool enabled) override {
    limiterCalls.push_back(enabled);
    far_.setLimiterEnabled(enabled);
  }
  void masterVolume(float volume) override { far_.setMasterVolume(volume); }
  void applicationSound(AddSound add, void* source) override {
    add_ = add;
    source_ = source;
  }

  // Renders the far mixer and sends its reports home, as the worklet's
  // messages do.
  std::vector<float> pump(int frames) {
    std::vector<float> out(size_t(frames) * 2);
    far_.render(out.data(), uint32_t(frames));
    for (int v = 0; v < far_.voiceCount(); ++v) home_->farReport(v, far_.report(v), far_.endedSerial(v));
    home_->farProgress(far_.blocksRendered(), far_.soundingVoices());
    home_->farOutput(out.data(), uint32_t(frames));
    return out;
  }
  // A block of the application's sound as the relay would take it.
  std::vector<float> applicationBlock(int frames) {
    std::vector<float> sides(size_t(frames) * 2, 0.0f);
    if (add_) add_(source_, sides.data(), sides.data() + frames, frames);
    return sides;
  }
  void lose() { home_->relayLost(); }

  RelayHome* home_ = nullptr;
  int attachedVoices = 0;
  int posts = 0;
  std::vector<const PlayableSound*> retired;
  std::vector<bool> limiterCalls;
  AddSound add_ = nullptr;
  void* source_ = nullptr;

 private:
  Mixer& far_;
};

class MixerRelay : public ::testing::Test {
 protected:
  MixerRelay() : relay(far) {
    near.setLimiterEnabled(false);
    near.relayTo(&relay);
  }
  VoiceProps voiceOf(uint64_t serial, float volume = 0.5f) const {
    VoiceProps props;
    props.serial = serial;
    props.sound = &sound;
    props.volume = volume;
    props.frequency = float(kOutputRate);
    return props;
  }

  DecodedSound sound = sineSound();
  Mixer near{kVoices, kOutputRate};
  Mixer far{kVoices, kOutputRate};
  LoopbackRelay relay;
};

TEST_F(MixerRelay, AttachesWithItsVoicesAndItsLimiterSetting) {
  EXPECT_EQ(relay.home_ != nullptr, true);
  EXPECT_EQ(relay.attachedVoices, kVoices);
  ASSERT_EQ(relay.limiterCalls, std::vector<bool>{false});
  near.setLimiterEnabled(true);
  EXPECT_EQ(relay.limiterCalls, (std::vector<bool>{false, true}));
}

TEST_F(MixerRelay, EveryPostGoesAcrossAndTheFarMixerPlaysIt) {
  near.post(2, voiceOf(7));
  EXPECT_EQ(relay.posts, 1);
  // Heard as a lone mixer given the same post renders it.
  Mixer alone(kVoices, kOutputRate);
  alone.setLimiterEnabled(false);
  alone.post(2, voiceOf(7));
  std::vector<float> expected(4800 * 2);
  alone.render(expected.data(), 4800);
  EXPECT_EQ(relay.pump(4800), expected);
  EXPECT_NEAR(rms(channelOf(expected, 0)), 0.5 * 0.8 / std::sqrt(2.0), 0.01);
}

TEST_F(MixerRelay, ServesTheFarReportsAsItsOwn) {
  near.post(1, voiceOf(9));
  relay.pump(1000);
  const VoiceReport report = near.report(1);
  EXPECT_EQ(report.serial, 9u);
  EXPECT_EQ(report.frame, 1000u);
  EXPECT_EQ(report.state, PlayState::Playing);
  EXPECT_EQ(near.blocksRendered(), 1u);
  EXPECT_EQ(near.soundingVoices(), 1);
  EXPECT_EQ(near.endedSerial(1), 0u);
  // The sound (a second) runs out and the voice ends, far away.
  for (int block = 0; block < 50; ++block) relay.pump(1024);
  EXPECT_EQ(near.report(1).state, PlayState::Stopped);
  EXPECT_EQ(near.endedSerial(1), 9u);
  EXPECT_EQ(near.blocksRendered(), 51u);
  EXPECT_EQ(near.soundingVoices(), 0);
}

TEST_F(MixerRelay, RetirementsGoAcrossOnlyWhileRelayed) {
  near.retiring(sound);
  ASSERT_EQ(relay.retired.size(), 1u);
  EXPECT_EQ(relay.retired[0], &sound);
  near.relayTo(nullptr);
  near.retiring(sound);
  EXPECT_EQ(relay.retired.size(), 1u);
  EXPECT_EQ(relay.home_, nullptr);
}

TEST_F(MixerRelay, TheApplicationsSoundGoesAcrossAsAnAddFunction) {
  auto fill = [](void*, float* samples, uint32_t frames, int) {
    for (uint32_t i = 0; i < frames; ++i) samples[i] = 0.25f;
  };
  CallbackSource source(fill, nullptr, 1, 256, kOutputRate, kOutputRate);
  near.setSource(&source);
  ASSERT_NE(relay.add_, nullptr);
  const std::vector<float> sides = relay.applicationBlock(256);
  EXPECT_FLOAT_EQ(sides.front(), 0.25f);
  EXPECT_FLOAT_EQ(sides.back(), 0.25f);
  near.setSource(nullptr);
  EXPECT_EQ(relay.add_, nullptr);
}

// What the far mixer played is what the near one's tap holds, for the
// spectrum of the page's sound; and the master volume goes across.
TEST_F(MixerRelay, TheFarOutputFillsTheNearTapAndTheMasterVolumeGoesAcross) {
  near.outputTap().want();
  near.post(0, voiceOf(4, 1.0f));
  near.setMasterVolume(0.5f);
  EXPECT_EQ(far.masterVolume(), 0.5f);
  const std::vector<float> played = relay.pump(2048);
  std::vector<float> tapped(1024);
  near.outputTap().read(tapped.data(), 1024);
  for (size_t i = 0; i < tapped.size(); ++i)
    ASSERT_EQ(tapped[i], (played[2 * (1024 + i)] + played[2 * (1024 + i) + 1]) * 0.5f) << i;
  EXPECT_EQ(near.outputTap().framesWritten(), 2048u);
}

TEST_F(MixerRelay, OnceTheRelayIsLostTheNearMixerRendersTheNewestSettings) {
  near.post(0, voiceOf(3, 1.0f));
  relay.pump(480);
  near.post(0, voiceOf(3, 0.25f));
  relay.lose();
  // No longer relayed: posts stay here.
  near.post(0, voiceOf(3, 0.25f));
  EXPECT_EQ(relay.posts, 2);
  std::vector<float> out(4800 * 2);
  near.render(out.data(), 4800);
  EXPECT_NEAR(rms(channelOf(out, 0), 480), 0.25 * 0.8 / std::sqrt(2.0), 0.005);
  EXPECT_EQ(near.report(0).serial, 3u);
  EXPECT_EQ(near.report(0).state, PlayState::Playing);
}

}  // namespace
}  // namespace duet::audio::test
