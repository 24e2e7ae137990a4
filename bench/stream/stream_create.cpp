// What a stream costs to create, and to hold while it plays, against
// decoding the same file whole: a one-second MP3 and a long one (ten
// minutes unless told otherwise), both written here with libsndfile.
//
//   bench_stream_create [--minutes M] [--runs N] [--dir D]
//
// Prints "duet.figure value" lines. Creation is timed on the wall clock
// (median of N runs; the decoder thread is not yet busy when creation
// returns, so there is no one else's CPU in it). Memory is the growth of
// this process's resident set from before creation until the sound is
// playing with its ring filled (or decoded whole), measured once per kind
// before anything else, since freed memory need not go back to the system
// and would be handed out again; for the whole decode also the peak the
// creation reached.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_render.h"
#include "bench_clock.h"

namespace {

constexpr int kRate = 44100;

struct Options {
  double minutes = 10;
  int runs = 5;
  std::string dir = "/tmp/duet-bench-stream";
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--minutes"))
      o.minutes = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--runs"))
      o.runs = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--dir"))
      o.dir = argv[i + 1];
  }
  return o;
}

// A stereo MP3 of music-like content (two drifting tones and some noise),
// written in blocks so a long one needs no long buffer.
void writeMp3(const std::string& path, double seconds) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    std::exit(1);
  }
  const long total = long(seconds * kRate);
  std::vector<float> block(2 * 4096);
  uint32_t noise = 1;
  for (long done = 0; done < total;) {
    const long n = std::min<long>(4096, total - done);
    for (long i = 0; i < n; ++i) {
      const double t = double(done + i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      const double hiss = 0.02 * double(int32_t(noise)) / 2147483648.0;
      block[size_t(2 * i)] = float(0.3 * std::sin(2 * M_PI * (220 + 20 * std::sin(t)) * t) + hiss);
      block[size_t(2 * i + 1)] = float(0.3 * std::sin(2 * M_PI * (330 + 30 * std::cos(t)) * t) + hiss);
    }
    sf_writef_float(file, block.data(), n);
    done += n;
  }
  sf_close(file);
}

// Resident set size in bytes.
double residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The peak of the resident set so far (VmHWM), in bytes; 0 where the
// system does not say.
double peakResidentBytes() {
  double kb = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
    std::fclose(status);
  }
  return kb * 1024;
}

DUET_SOUND* create(DUET_SYSTEM* system, const std::string& path, DUET_MODE mode) {
  DUET_SOUND* sound = nullptr;
  if (DuetAudio_System_CreateSound(system, path.c_str(), mode, nullptr, &sound) != DUET_OK) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    std::exit(1);
  }
  return sound;
}

double medianSecondsToCreate(DUET_SYSTEM* system, const std::string& path, DUET_MODE mode, int runs) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const double start = bench::monotonicSeconds();
    DUET_SOUND* sound = create(system, path, mode);
    seconds.push_back(bench::monotonicSeconds() - start);
    DuetAudio_Sound_Release(sound);
    DuetAudio_System_Update(system);
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// Growth of the resident set from before creation to a voice sounding,
// its ring filled and a second of it rendered. The sound is left playing,
// so what it holds is not handed out again to the next one measured.
// *peak: the growth of the resident set's peak over the creation, from
// what the process held before it (meaningful while nothing earlier
// peaked higher: the streams, measured first, hold little).
double bytesToPlay(DUET_SYSTEM* system, const std::string& path, DUET_MODE mode, DUET_SOUND** playing,
                   double* peak = nullptr) {
  const double before = residentBytes();
  DUET_SOUND* sound = create(system, path, mode);
  if (peak) *peak = peakResidentBytes() - before;
  DuetAudio_System_PlaySound(system, DUET_CHANNEL_FREE, sound, 0, nullptr);
  DuetAudio_System_Update(system);
  std::vector<float> out(2 * 1024);
  for (int block = 0; block < 48; ++block) {
    DuetAudio_WaitForStreams(system);
    DuetAudio_Render(system, out.data(), 1024);
  }
  *playing = sound;
  return residentBytes() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::filesystem::create_directories(o.dir);
  const std::string shortFile = o.dir + "/one_second.mp3";
  const std::string longFile = o.dir + "/long.mp3";
  std::fprintf(stderr, "writing %s and %.1f minutes into %s\n", shortFile.c_str(), o.minutes, longFile.c_str());
  writeMp3(shortFile, 1.0);
  writeMp3(longFile, o.minutes * 60);

  DUET_SYSTEM* system = nullptr;
  DuetAudio_System_Create(&system);
  DuetAudio_InitWithoutDevice(system, 32, 48000);
  const DUET_MODE stream = DUET_SOFTWARE | DUET_CREATESTREAM, whole = DUET_SOFTWARE;

  std::printf("duet.stream_long_minutes %.2f\n", o.minutes);
  // Memory first, while nothing freed earlier can be handed out again.
  std::printf("duet.stream_ring_kb %.0f\n", 0.4 * 44100 * 2 * sizeof(float) / 1024);
  DUET_SOUND* playing[3] = {};
  std::printf("duet.stream_play_short_rss_kb %.0f\n", bytesToPlay(system, shortFile, stream, &playing[0]) / 1024);
  std::printf("duet.stream_play_long_rss_kb %.0f\n", bytesToPlay(system, longFile, stream, &playing[1]) / 1024);
  double wholePeak = 0;
  std::printf("duet.whole_play_long_rss_kb %.0f\n",
              bytesToPlay(system, longFile, whole, &playing[2], &wholePeak) / 1024);
  std::printf("duet.whole_create_long_peak_rss_kb %.0f\n", wholePeak / 1024);
  for (DUET_SOUND* sound : playing) DuetAudio_Sound_Release(sound);
  std::vector<float> out(2 * 1024);
  for (int block = 0; block < 4; ++block) DuetAudio_Render(system, out.data(), 1024);
  DuetAudio_System_Update(system);
  std::printf("duet.stream_create_short_ms %.3f\n", 1e3 * medianSecondsToCreate(system, shortFile, stream, o.runs));
  std::printf("duet.stream_create_long_ms %.3f\n", 1e3 * medianSecondsToCreate(system, longFile, stream, o.runs));
  std::printf("duet.whole_create_short_ms %.3f\n", 1e3 * medianSecondsToCreate(system, shortFile, whole, o.runs));
  std::printf("duet.whole_create_long_ms %.3f\n", 1e3 * medianSecondsToCreate(system, longFile, whole, 1));
  DuetAudio_System_Close(system);
  return 0;
}
