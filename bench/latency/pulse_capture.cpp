// Records a PulseAudio source (the null sink's monitor) to a raw file of
// float stereo at 48 kHz, and stamps every piece it reads on CLOCK_MONOTONIC
// in a second file ("<frames captured so far> <seconds>" a line). The stamps
// turn the captured sample count into the shared clock; see latency_analyse.
//
//   bench_pulse_capture test_sink.monitor out.raw out.times   (until SIGTERM)
#include <pulse/error.h>
#include <pulse/simple.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "bench_clock.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// Small pieces: the stamps then follow the server's deliveries closely.
constexpr unsigned kPieceFrames = 128;

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE RAW_FILE TIMES_FILE\n", argv[0]);
    return 2;
  }
  for (int signal : {SIGTERM, SIGINT}) std::signal(signal, requestStop);
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  const unsigned pieceBytes = kPieceFrames * 2 * sizeof(float);
  pa_buffer_attr attributes{};
  attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = ~0u;
  attributes.fragsize = pieceBytes;
  int error = 0;
  pa_simple *stream =
      pa_simple_new(nullptr, "duet-bench", PA_STREAM_RECORD, argv[1], "capture", &spec, nullptr, &attributes, &error);
  if (!stream) {
    std::fprintf(stderr, "capture: %s\n", pa_strerror(error));
    return 1;
  }
  std::FILE *raw = std::fopen(argv[2], "wb"), *times = std::fopen(argv[3], "w");
  if (!raw || !times) return 1;
  std::vector<char> piece(pieceBytes);
  unsigned long long frames = 0;
  while (!stopRequested && pa_simple_read(stream, piece.data(), piece.size(), &error) == 0) {
    double now = bench::monotonicSeconds();
    frames += kPieceFrames;
    std::fwrite(piece.data(), 1, piece.size(), raw);
    std::fprintf(times, "%llu %.9f\n", frames, now);
    std::fflush(times);
  }
  std::fclose(raw);
  std::fclose(times);
  pa_simple_free(stream);
  return 0;
}
