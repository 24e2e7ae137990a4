// The player on the real engine, with SDL's dummy driver standing in for a
// sound device (it pulls audio at real-time pace). The samples are written
// by each test (tests/support), so nothing binary is kept in the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "ofSoundPlayer.h"
#include "scratch_folder.h"
#include "sound_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int sampleRate = 44100;
constexpr int sampleFrames = sampleRate / 2; // half a second
constexpr float sampleMilliseconds = 500;

const duet::test_support::Tone sampleTone{
    .hz = 440, .amplitude = 0.5, .rate = sampleRate, .channels = 1, .frames = sampleFrames};

// Polls for something the engine does on its own thread. The limit only
// keeps a broken engine from hanging the run; nothing is asserted about time.
template <class Condition>
bool eventually(Condition condition) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Format {
    const char* name;
    const char* fileName;
    int sndfileFormat;
    friend void PrintTo(const Format& f, std::ostream* out) { *out << f.name; }
};

class OnRealEngine : public testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite() { folder.emplace(); }
    static void TearDownTestSuite() { folder.reset(); }
    void TearDown() override { ofSoundShutdown(); }

    std::string sample() const {
        return duet::test_support::writeTone(folder->path(GetParam().fileName), sampleTone, GetParam().sndfileFormat);
    }

    // One folder for the whole suite, removed when the suite is done.
    static inline std::optional<duet::test_support::ScratchFolder> folder;
};

TEST_P(OnRealEngine, SamplePlaysReportsItsPlaceAndEnds) {
    ofSoundPlayer sound;
    ASSERT_TRUE(sound.load(sample()));
    EXPECT_TRUE(sound.isLoaded());

    sound.play();
    ASSERT_TRUE(sound.isPlaying());
    ASSERT_TRUE(eventually([&] { return sound.getPositionMS() > 0; }));

    // Paused, the place holds still, so the fraction and the milliseconds
    // can be compared: both measure the same sample.
    sound.setPaused(true);
    EXPECT_TRUE(sound.isPlaying());
    int milliseconds = sound.getPositionMS();
    float fraction = sound.getPosition();
    EXPECT_GT(milliseconds, 0);
    EXPECT_LT(milliseconds, sampleMilliseconds);
    EXPECT_NEAR(fraction, milliseconds / sampleMilliseconds, 0.02f);

    sound.setPaused(false);
    EXPECT_TRUE(eventually([&] { return !sound.isPlaying(); }));
    EXPECT_EQ(sound.getPosition(), 0);
    EXPECT_EQ(sound.getPositionMS(), 0);
}

TEST_P(OnRealEngine, LoopingSampleComesRoundAgain) {
    ofSoundPlayer sound;
    ASSERT_TRUE(sound.load(sample()));
    sound.setLoop(true);
    sound.play();

    int latest = 0;
    bool wrapped = eventually([&] {
        int now = sound.getPositionMS();
        bool cameRound = now < latest;
        latest = now;
        return cameRound;
    });
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(sound.isPlaying());
    sound.stop();
    EXPECT_FALSE(sound.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Formats, OnRealEngine,
                         testing::Values(Format{"Wav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                         Format{"Mp3", "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
                         [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

TEST(OnRealEngineMissingFile, LoadFailsWithOneLogLine) {
    ofSoundPlayer sound;
    std::string path = (fs::temp_directory_path() / "duet-no-such-sample.wav").string();

    testing::internal::CaptureStderr();
    bool loaded = sound.load(path);
    std::string printed = testing::internal::GetCapturedStderr();
    ofSoundShutdown();

    EXPECT_FALSE(loaded);
    EXPECT_FALSE(sound.isLoaded());
    EXPECT_EQ(printed, "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + path + "\"\n");
}

} // namespace
