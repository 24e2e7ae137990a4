// Runs the mix bus's limiter over one fixed programme (overloads steady
// and sudden, releases, noise far past full scale, quiet stretches below
// the threshold, a NaN and an infinity) at three rates, in 1024-frame
// calls and in uneven ones, through both of its forms (process and
// processInterleaved), and prints a 64-bit FNV-1a hash of every output
// sample's bits, one line a kernel table and form. A change to the
// limiter that must leave its output alone must print the same lines
// before and after.
// Usage: duet_limiter_hash
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "mixer/kernels/mix_kernels.h"
#include "mixer/peak_limiter.h"

namespace {

using duet::audio::MixKernels;
using duet::audio::PeakLimiter;

struct Fnv1a {
  uint64_t value = 1469598103934665603ull;
  void add(const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char bytes[sizeof(float)];
      std::memcpy(bytes, &samples[i], sizeof(float));
      for (unsigned char byte : bytes) value = (value ^ byte) * 1099511628211ull;
    }
  }
};

struct Programme {
  std::vector<float> left, right;

  void tone(int frames, int rate, double hz, double amplitude, double rightAmplitude) {
    for (int i = 0; i < frames; ++i) {
      const double y = std::sin(2.0 * M_PI * hz * double(i) / rate);
      left.push_back(float(amplitude * y));
      right.push_back(float(rightAmplitude * y));
    }
  }
  void noise(int frames, float peak, uint32_t& seed) {
    for (int i = 0; i < frames; ++i) {
      for (std::vector<float>* side : {&left, &right}) {
        seed = seed * 1664525u + 1013904223u;
        side->push_back(peak * (float(seed >> 8) / float(1 << 23) - 1.0f));
      }
    }
  }
};

Programme programme(int rate) {
  Programme p;
  uint32_t seed = 12345;
  p.noise(rate / 4, 0.8f, seed);            // below the threshold
  p.tone(rate / 2, rate, 1000, 2.0, 2.0);   // a steady 2x overload
  p.tone(rate / 4, rate, 60, 30.0, -30.0);  // a louder one over it
  p.noise(rate / 2, 0.5f, seed);            // released
  p.tone(rate / 4, rate, 440, 1.2, 0.3);    // one side louder
  p.noise(rate / 8, 32.0f, seed);           // far past full scale
  p.noise(rate / 2, 0.89f, seed);           // released again, just under
  p.left[size_t(rate)] = 32.0f;             // a spike
  p.right[size_t(rate + rate / 3)] = std::numeric_limits<float>::quiet_NaN();
  p.left[size_t(2 * rate + 7)] = std::numeric_limits<float>::infinity();
  return p;
}

uint64_t limited(const MixKernels& kernels, int rate, const std::vector<int>& calls, bool interleaved) {
  const Programme in = programme(rate);
  PeakLimiter limiter(rate);
  Fnv1a hash;
  std::vector<float> left, right, out;
  for (size_t at = 0, call = 0; at < in.left.size(); ++call) {
    const size_t n = std::min(size_t(calls[call % calls.size()]), in.left.size() - at);
    if (interleaved) {
      out.resize(2 * n);
      limiter.processInterleaved(kernels, in.left.data() + at, in.right.data() + at, out.data(), int(n));
      hash.add(out.data(), out.size());
    } else {
      left.assign(in.left.begin() + long(at), in.left.begin() + long(at + n));
      right.assign(in.right.begin() + long(at), in.right.begin() + long(at + n));
      limiter.process(kernels, left.data(), right.data(), int(n));
      hash.add(left.data(), n);
      hash.add(right.data(), n);
    }
    at += n;
  }
  return hash.value;
}

}  // namespace

int main() {
  const std::vector<std::vector<int>> callSizes = {{1024}, {1, 31, 32, 33, 256, 1024, 5, 999, 64, 2048}};
  for (duet::audio::InstructionSet set : duet::audio::supportedInstructionSets()) {
    const MixKernels& kernels = duet::audio::kernelsFor(set);
    for (const bool interleaved : {true, false}) {
      Fnv1a all;
      for (const int rate : {44100, 48000, 96000}) {
        for (const std::vector<int>& calls : callSizes) {
          const uint64_t value = limited(kernels, rate, calls, interleaved);
          all.add(reinterpret_cast<const float*>(&value), 2);
        }
      }
      std::printf("%s %s %016" PRIx64 "\n", kernels.name, interleaved ? "interleaved" : "apart", all.value);
    }
  }
  return 0;
}
