// Makes the program's two samples from scratch, by synthesis:
//   a glassy ringing, looping without a click (WAV, 44.1 kHz, 16-bit, 2 s);
//   a short creaky call (MP3, about 1 s).
// Usage: duet_make_samples <data folder>   (see tools/README.md)
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double twoPi = 6.283185307179586;

// ---- the glass -------------------------------------------------------------
// Every partial, and every beat between two of them, makes a whole number of
// cycles over the loop, so the last sample runs into the first one as the
// waveform would carry on: the loop point cannot click.

constexpr int glassLoopFrames = 2 * sampleRate;
constexpr double glassLoopSeconds = double(glassLoopFrames) / sampleRate;

struct Partial {
  int cyclesPerLoop;  // frequency = cycles / loop length
  double amplitude;
};

// A struck glass's modes are inharmonic; pairs a few cycles apart beat slowly,
// which is what makes it ring rather than hum.
const Partial glassPartials[] = {
    {2 * 1244, 1.00}, {2 * 1244 + 5, 0.60},  // 1244 Hz, beating at 2.5 Hz
    {2 * 2943, 0.45}, {2 * 2943 + 3, 0.30},  // 2943 Hz, 1.5 Hz
    {2 * 5131, 0.22}, {2 * 5131 + 7, 0.15},  // 5131 Hz, 3.5 Hz
    {2 * 7802, 0.08},                        // a faint top
};

std::vector<float> makeGlass() {
  std::vector<float> frames(glassLoopFrames);
  for (int n = 0; n < glassLoopFrames; ++n) {
    double t = double(n) / glassLoopFrames;  // fraction of the loop
    double sum = 0;
    for (const Partial& p : glassPartials) sum += p.amplitude * std::sin(twoPi * p.cyclesPerLoop * t);
    frames[n] = float(sum);
  }
  return frames;
}

// ---- the call --------------------------------------------------------------
// A chirp of glottal-like pulses, rough from jittered pulse spacing and a
// slow flutter of their strength, through two vocal-tract-like resonances.

constexpr double callSeconds = 1.0;

// A fixed generator, so that the same program makes the same file anywhere.
struct Xorshift {
  uint32_t state = 0x9e3779b9u;
  double next() {  // uniform in [-1, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state / 2147483648.0 - 1.0;
  }
};

struct Resonator {  // two-pole band-pass
  double a1, a2, gain, y1 = 0, y2 = 0;
  Resonator(double hz, double bandwidthHz) {
    double r = std::exp(-M_PI * bandwidthHz / sampleRate);
    a1 = 2 * r * std::cos(twoPi * hz / sampleRate);
    a2 = -r * r;
    gain = 1 - r;
  }
  double process(double x) {
    double y = gain * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Rises from 170 Hz to 330 Hz over the first 40 %, then sinks to 210 Hz.
double callPitch(double t) {
  double rise = 0.4 * callSeconds;
  if (t < rise) return 170 + 160 * std::sin(M_PI / 2 * t / rise);
  return 330 - 120 * (t - rise) / (callSeconds - rise);
}

double callEnvelope(double t) {
  double attack = std::min(1.0, t / 0.03);
  double release = std::min(1.0, (callSeconds - t) / 0.18);
  return attack * std::max(0.0, release);
}

std::vector<float> makeCall() {
  int count = int(callSeconds * sampleRate);
  std::vector<float> frames(count);
  Xorshift noise;
  Resonator low(720, 160), high(1650, 240);
  double phase = 0, jitter = 0;
  for (int n = 0; n < count; ++n) {
    double t = double(n) / sampleRate;
    phase += callPitch(t) * (1 + jitter) / sampleRate;
    double pulse = 0;
    if (phase >= 1) {  // one glottal pulse, then the next one's jitter
      phase -= 1;
      double flutter = 0.55 + 0.45 * std::sin(twoPi * 38 * t);
      pulse = flutter * (1 + 0.3 * noise.next());
      jitter = 0.12 * noise.next();
    }
    double breath = 0.02 * noise.next();
    double voiced = low.process(pulse + breath) + 0.6 * high.process(pulse + breath);
    frames[n] = float(callEnvelope(t) * voiced);
  }
  return frames;
}

// ---- output ----------------------------------------------------------------

void normalize(std::vector<float>& frames, float peak) {
  float largest = 0;
  for (float f : frames) largest = std::max(largest, std::fabs(f));
  if (largest > 0)
    for (float& f : frames) f *= peak / largest;
}

bool write(const std::string& path, int format, const std::vector<float>& frames) {
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    double quality = 0.2;  // compression level: low means high bit rate
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
  }
  sf_count_t written = sf_writef_float(file, frames.data(), sf_count_t(frames.size()));
  sf_close(file);
  return written == sf_count_t(frames.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  std::vector<float> glass = makeGlass();
  normalize(glass, 0.5f);
  std::vector<float> call = makeCall();
  normalize(call, 0.7f);
  bool ok = write(folder + "/334021__tovarine__holding-a-glass-bottle.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, glass) &&
            write(folder + "/334027__brindlecot__baby-alligator-calling-for-mom.mp3",
                  SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, call);
  static_assert(glassLoopSeconds == 2.0, "the partials count cycles over two seconds");
  return ok ? 0 : 1;
}
