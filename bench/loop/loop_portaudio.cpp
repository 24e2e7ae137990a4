// The loop of loop_probe.h on PortAudio (Debian's portaudio19-dev), the
// peer: one full-duplex stream, two output channels and one input channel
// at 48 kHz in 256-frame blocks, with the latency of four of them asked for
// each way, on the default device (ALSA's, which is the sound server's
// through its ALSA plugin while the server runs).
//   bench_loop_portaudio [options of loop_probe.h]
#include <portaudio.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "loop_probe.h"

namespace {

int callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
  auto& probe = *static_cast<LoopProbe*>(user);
  probe.output(static_cast<float*>(output), unsigned(frames), 2);
  if (input) probe.input(static_cast<const float*>(input), unsigned(frames), 1);
  return paContinue;
}

}  // namespace

int main(int argc, char** argv) {
  const LoopOptions options = parseLoopOptions(argc, argv);
  LoopProbe probe(options);
  if (Pa_Initialize() != paNoError) return 1;
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  const PaDeviceIndex capture = Pa_GetDefaultInputDevice();
  if (device == paNoDevice || capture == paNoDevice) {
    std::fprintf(stderr, "no default device\n");
    return 1;
  }
  const double latency = double(options.block) * options.buffers / 48000;
  PaStreamParameters in{capture, 1, paFloat32, latency, nullptr};
  PaStreamParameters out{device, 2, paFloat32, latency, nullptr};
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, &in, &out, 48000, unsigned(options.block), paNoFlag, callback, &probe) != paNoError ||
      Pa_StartStream(stream) != paNoError) {
    std::fprintf(stderr, "the stream did not open\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < options.limit() &&
         !(options.roundTrip && probe.done()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Pa_StopStream(stream);
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Pa_CloseStream(stream);
  Pa_Terminate();
  probe.report("portaudio", options, ran);
  return 0;
}
