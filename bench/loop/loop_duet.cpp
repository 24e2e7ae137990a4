// The loop of loop_probe.h on our sound stream: ofSoundStream with two
// output channels and one input channel at 48 kHz, 256-frame blocks, four of
// them buffered, the default devices (the null sink and its monitor).
//   bench_loop_duet [options of loop_probe.h]
#include <chrono>
#include <thread>

#include "loop_probe.h"
#include "ofSoundPlayer.h"
#include "ofSoundStream.h"

namespace {

class Listener : public ofBaseSoundOutput, public ofBaseSoundInput {
 public:
  explicit Listener(LoopProbe& probe) : probe_(probe) {}
  void audioOut(ofSoundBuffer& buffer) override {
    probe_.output(buffer.getBuffer().data(), unsigned(buffer.getNumFrames()), int(buffer.getNumChannels()));
  }
  void audioIn(ofSoundBuffer& buffer) override {
    probe_.input(buffer.getBuffer().data(), unsigned(buffer.getNumFrames()), int(buffer.getNumChannels()));
  }

 private:
  LoopProbe& probe_;
};

}  // namespace

int main(int argc, char** argv) {
  const LoopOptions options = parseLoopOptions(argc, argv);
  LoopProbe probe(options);
  Listener listener(probe);
  ofSoundStreamSettings settings;
  settings.numOutputChannels = 2;
  settings.numInputChannels = 1;
  settings.sampleRate = 48000;
  settings.bufferSize = std::size_t(options.block);
  settings.numBuffers = std::size_t(options.buffers);
  settings.setListener(&listener);
  ofSoundStream stream;
  if (!stream.setup(settings)) return 1;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < options.limit() &&
         !(options.roundTrip && probe.done()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stream.close();
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ofSoundShutdown();
  probe.report("duet", options, ran);
  return 0;
}
