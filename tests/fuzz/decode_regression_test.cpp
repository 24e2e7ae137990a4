// What the decoding fuzzer is held to, replayed as plain tests in every
// build: the seeds load and play; damaged files of the kinds met in the
// wild are refused or play sanely; and every input the fuzzer ever
// stopped on (regressions/) gives what it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sndfile.h>

#include "decode_and_play.h"
#include "scratch_folder.h"
#include "seed_files.h"
#include "sound_file.h"

namespace duet::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

PlayOutcome play(const Bytes& bytes) { return decodeAndPlay(bytes.data(), bytes.size()); }

// The offset of a RIFF chunk's tag, or npos.
size_t chunkAt(const Bytes& wav, const char tag[4]) {
  const auto found = std::search(wav.begin() + 12, wav.end(), tag, tag + 4);
  return found == wav.end() ? std::string::npos : size_t(found - wav.begin());
}

void put32(Bytes& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
void put16(Bytes& bytes, size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }

class SeedFiles : public ::testing::Test {
 public:
  test_support::ScratchFolder folder;
  std::vector<std::string> seeds = writeSeedFiles(folder.path(""));
  Bytes seed(const std::string& name) { return readBytes(folder.path(name)); }
};

TEST_F(SeedFiles, EveryOneLoadsAndPlaysAudibly) {
  ASSERT_FALSE(seeds.empty());
  for (const std::string& path : seeds) {
    const PlayOutcome outcome = play(readBytes(path));
    EXPECT_EQ(outcome.created, DUET_OK) << path;
    EXPECT_GT(outcome.frames, 0u) << path;
    EXPECT_TRUE(outcome.saneOutput) << path;
    EXPECT_GT(outcome.peak, 0.1f) << path;
  }
}

enum class Expect { Refused, RefusedOrPlaysSanely };
struct Damage {
  const char* name;
  Expect expect;
  Bytes (*make)(SeedFiles&);
};

const Damage kDamages[] = {
    {"Empty", Expect::Refused, [](SeedFiles&) { return Bytes{}; }},
    {"CutInsideTheHeader", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       b.resize(30);
       return b;
     }},
    {"HeaderWithoutData", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       b.resize(chunkAt(b, "data") + 8);
       return b;
     }},
    {"DataClaimsFourGigabytes", Expect::RefusedOrPlaysSanely,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put32(b, chunkAt(b, "data") + 4, 0xFFFFFFF0u);
       return b;
     }},
    {"RiffSizeZero", Expect::RefusedOrPlaysSanely,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put32(b, 4, 0);
       return b;
     }},
    {"NoChannels", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put16(b, chunkAt(b, "fmt ") + 10, 0);
       return b;
     }},
    // The mono seed's data read as 5.1 (a sixth of the frames, mixed
    // down), and as nine channels, one more than a downmix takes.
    {"SixChannels", Expect::RefusedOrPlaysSanely,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put16(b, chunkAt(b, "fmt ") + 10, 6);
       return b;
     }},
    {"NineChannels", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put16(b, chunkAt(b, "fmt ") + 10, 9);
       return b;
     }},
    {"SixtyFiveThousandChannels", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put16(b, chunkAt(b, "fmt ") + 10, 0xFFFF);
       return b;
     }},
    {"RateZero", Expect::Refused,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put32(b, chunkAt(b, "fmt ") + 12, 0);
       return b;
     }},
    {"RateFourBillion", Expect::RefusedOrPlaysSanely,
     [](SeedFiles& f) {
       Bytes b = f.seed("pcm16_mono.wav");
       put32(b, chunkAt(b, "fmt ") + 12, 0xFFFFFFF0u);
       return b;
     }},
    {"Garbage", Expect::Refused,
     [](SeedFiles&) {
       Bytes b(4096);
       for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7919 % 251);
       return b;
     }},
    {"Mp3CutInHalf", Expect::RefusedOrPlaysSanely,
     [](SeedFiles& f) {
       Bytes b = f.seed("mono.mp3");
       b.resize(b.size() / 2);
       return b;
     }},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedFile : public SeedFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsRefusedOrPlaysSanely) {
  const PlayOutcome outcome = play(GetParam().make(*this));
  EXPECT_TRUE(outcome.saneOutput);
  if (GetParam().expect == Expect::Refused) {
    EXPECT_NE(outcome.created, DUET_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A float file may carry values no speaker should get; they must not reach
// the output, however many voices sum them.
TEST_F(SeedFiles, NonFiniteAndHugeSamplesNeverReachTheOutput) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  std::vector<float> samples =
      test_support::toneSamples({.hz = 440, .amplitude = 0.7, .rate = 48000, .channels = 1, .frames = 4000});
  for (size_t i = 0; i < samples.size(); i += 3)
    samples[i] = std::array{std::numeric_limits<float>::quiet_NaN(), kInfinity, -kInfinity, 1e30f}[i / 3 % 4];
  // Finite, but the interpolator's sums of neighbours overflow.
  for (size_t i = 2000; i < 2010; ++i) samples[i] = i % 2 ? FLT_MAX : -FLT_MAX;
  test_support::writeSoundFile(folder.path("wild.wav"), samples, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const PlayOutcome outcome = play(seed("wild.wav"));
  EXPECT_EQ(outcome.created, DUET_OK);
  EXPECT_TRUE(outcome.saneOutput);
}

// What each input the fuzzer stopped on must give: it plays sanely, and
// it loads as what it really holds, or is refused with the reason stated.
// The tests run under a memory cap (memory_cap.cpp), so an input that
// makes the engine reserve far more than it holds fails here too.
struct Finding {
  const char* file;
  DUET_RESULT created;
  unsigned mostFrames;  // when it loads: no more than the file holds
  const char* why;
};

const Finding kFindings[] = {
    {"float_wav_huge_neighbours_render_nan.wav", DUET_OK, 200,
     "its 200 frames load; neighbours of +-FLT_MAX are limited before the interpolator sums them"},
    {"mp3_xing_frame_count_reserves_gigabytes.mp3", DUET_OK, 1152,
     "one MPEG frame and garbage whose Xing header claims 600 million frames: it loads as the few "
     "frames it decodes to, and reserves no more than 1387 bytes can hold"},
};

void PrintTo(const Finding& finding, std::ostream* out) { *out << finding.file; }

class FuzzerFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzerFinding, GivesWhatItHolds) {
  const Finding& finding = GetParam();
  SCOPED_TRACE(finding.why);
  const PlayOutcome outcome = play(readBytes(std::string(DUET_FUZZ_REGRESSIONS "/") + finding.file));
  EXPECT_EQ(outcome.created, finding.created);
  if (finding.created == DUET_OK) {
    EXPECT_GT(outcome.frames, 0u);
    EXPECT_LE(outcome.frames, finding.mostFrames);
  }
  EXPECT_TRUE(outcome.saneOutput);
}

// A stem of the file's name: letters, digits and underscores only.
std::string caseName(const ::testing::TestParamInfo<Finding>& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Stored, FuzzerFinding, ::testing::ValuesIn(kFindings), caseName);

TEST(FuzzerFindings, EveryStoredInputSaysWhatItMustGive) {
  for (const auto& entry : std::filesystem::directory_iterator(DUET_FUZZ_REGRESSIONS)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const std::string name = entry.path().filename().string();
    const bool listed = std::any_of(std::begin(kFindings), std::end(kFindings),
                                    [&](const Finding& finding) { return name == finding.file; });
    EXPECT_TRUE(listed) << name << " has no entry in kFindings";
  }
}

}  // namespace
}  // namespace duet::fuzz
