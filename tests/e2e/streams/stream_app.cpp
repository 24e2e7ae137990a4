// A program on the kit that uses a sound stream as an application would,
// for the end-to-end stream tests:
//
//   duet_e2e_stream_app [--out HZ AMPLITUDE] [--in FILE] [--in-device NAME]
//                       [--play SAMPLE] [--block FRAMES] [--rate HZ]
//                       [--bad-from SECONDS --bad-to SECONDS] [--list]
//                       [--buffers N]
//
// --out: audioOut writes a sine on both channels. --bad-from/--bad-to: in
// that stretch of the output's own time it writes NaN and infinities
// instead (which must come out as silence). --in: audioIn keeps every block
// recorded (mono), written as a float WAV file at the end, with one line on
// stdout: "blocks N frames F channels C device D ticks in order|out of
// order". --play: a sample played in a loop by a sound player beside the
// stream. --list: the device list, as notice lines, before the stream.
// --buffers: the blocks the output device buffers, 8 unless given (43 ms:
// room for a machine busy with other builds, which these tests are not
// about). Escape or a termination signal ends it.
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ofMain.h"

namespace {

struct Options {
    double hz = 0, amplitude = 0;
    std::string inFile, inDevice, sample;
    int block = 256, rate = 48000, buffers = 8;
    double badFrom = -1, badTo = -1;
    bool list = false;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--out") {
            o.hz = std::atof(next().c_str());
            o.amplitude = std::atof(next().c_str());
        } else if (a == "--in") o.inFile = next();
        else if (a == "--in-device") o.inDevice = next();
        else if (a == "--play") o.sample = next();
        else if (a == "--block") o.block = std::atoi(next().c_str());
        else if (a == "--buffers") o.buffers = std::atoi(next().c_str());
        else if (a == "--rate") o.rate = std::atoi(next().c_str());
        else if (a == "--bad-from") o.badFrom = std::atof(next().c_str());
        else if (a == "--list") o.list = true;
        else if (a == "--bad-to") o.badTo = std::atof(next().c_str());
    }
    return o;
}

class StreamApp : public ofBaseApp {
public:
    explicit StreamApp(Options options) : o(std::move(options)), kept(std::size_t(o.rate) * 30) {}

    void setup() override {
        if (o.list) ofSoundStreamListDevices();
        ofSoundStreamSettings settings;
        settings.numOutputChannels = o.amplitude > 0 ? 2 : 0;
        settings.numInputChannels = o.inFile.empty() ? 0 : 1;
        settings.sampleRate = std::size_t(o.rate);
        settings.bufferSize = std::size_t(o.block);
        settings.numBuffers = std::size_t(o.buffers);
        if (!o.inDevice.empty()) {
            ofSoundDevice device;
            device.name = o.inDevice;
            device.deviceID = 7;
            settings.setInDevice(device);
        }
        ofSoundStreamSetup(settings); // the app listens: the default
        if (!o.sample.empty() && player.load(o.sample)) {
            player.setLoop(true);
            player.play();
        }
    }

    void audioOut(ofSoundBuffer& buffer) override {
        const std::size_t frames = buffer.getNumFrames(), channels = buffer.getNumChannels();
        const double step = 2 * M_PI * o.hz / o.rate;
        for (std::size_t f = 0; f < frames; ++f, ++outFrame) {
            const double t = double(outFrame) / o.rate;
            const bool bad = t >= o.badFrom && t < o.badTo;
            const float v = bad ? (f % 2 ? NAN : INFINITY) : float(o.amplitude * std::sin(step * double(outFrame)));
            for (std::size_t c = 0; c < channels; ++c) buffer[f * channels + c] = v;
        }
    }

    void audioIn(ofSoundBuffer& buffer) override {
        const std::size_t frames = buffer.getNumFrames();
        if (buffer.getTickCount() != static_cast<unsigned long long>(blocks.load())) inOrder = false;
        device = buffer.getDeviceID();
        blockFrames = int(frames);
        channels = int(buffer.getNumChannels());
        const std::size_t at = filled.load(std::memory_order_relaxed);
        for (std::size_t f = 0; f < frames && at + f < kept.size(); ++f)
            kept[at + f] = buffer[f * buffer.getNumChannels()];
        filled.store(std::min(kept.size(), at + frames), std::memory_order_release);
        blocks.fetch_add(1);
    }

    void exit() override {
        if (o.inFile.empty()) return;
        ofSoundStreamStop(); // no block arrives while the file is written
        std::printf("blocks %d frames %d channels %d device %d ticks %s\n", blocks.load(), blockFrames, channels,
                    device, inOrder ? "in order" : "out of order");
        SF_INFO info{};
        info.samplerate = o.rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        if (SNDFILE* file = sf_open(o.inFile.c_str(), SFM_WRITE, &info)) {
            sf_write_float(file, kept.data(), sf_count_t(filled.load()));
            sf_close(file);
        }
    }

private:
    Options o;
    ofSoundPlayer player;
    long long outFrame = 0;
    std::vector<float> kept;
    std::atomic<std::size_t> filled{0};
    std::atomic<int> blocks{0};
    std::atomic<bool> inOrder{true};
    int device = -1, blockFrames = 0, channels = 0;
};

} // namespace

int main(int argc, char** argv) {
    ofSetupOpenGL(320, 240, OF_WINDOW);
    ofRunApp(new StreamApp(parse(argc, argv)));
    return 0;
}
