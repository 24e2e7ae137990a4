// A program on the kit that uses a sound stream as an application would,
// for the end-to-end stream tests:
//
//   duet_e2e_stream_app [--out HZ AMPLITUDE] [--in FILE] [--in-device NAME]
//                       [--play SAMPLE] [--block FRAMES] [--rate HZ]
//                       [--bad-from SECONDS --bad-to SECONDS] [--list]
//                       [--buffers N] [--slow MS] [--inside CALL SECONDS]
//                       [--inside-in CALL SECONDS] [--second HZ AMPLITUDE]
//                       [--stop-first SECONDS] [--list-every-frame]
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
// about). --slow: each audioOut call takes that long (sleeping) on top.
// --inside: once the output's own time reaches SECONDS, audioOut makes the
// stream call CALL itself (stop, close, setup: the same settings again,
// start, list: the device list), once; --inside-in does so from audioIn
// at that much recorded time. At the end, one line on stdout: "inside
// CALL returned, N calls after" (the listener's calls once it returned).
// --second: a second stream of the program's own beside the kit's, writing
// a sine of its own. --stop-first: the kit's stream stopped from update()
// at that time since setup. --list-every-frame: the device list asked for
// in every update(), and each frame's line on stdout: "frame T threads N"
// (T: the wall clock's seconds; N: the process's threads). Escape or a
// termination signal ends it.
#include <dirent.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofMain.h"

namespace {

struct Options {
    double hz = 0, amplitude = 0;
    std::string inFile, inDevice, sample;
    int block = 256, rate = 48000, buffers = 8;
    double badFrom = -1, badTo = -1;
    bool list = false;
    int slowMs = 0;
    std::string inside, insideIn;
    double insideAt = -1, insideInAt = -1;
    double secondHz = 0, secondAmplitude = 0;
    double stopFirst = -1;
    bool listEveryFrame = false;
};

int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A sine written by a listener of its own, for a second stream.
class SineOut : public ofBaseSoundOutput {
public:
    SineOut(double hz, double amplitude, int rate) : step(2 * M_PI * hz / rate), amplitude(amplitude) {}
    void audioOut(ofSoundBuffer& buffer) override {
        const std::size_t channels = buffer.getNumChannels();
        for (std::size_t f = 0; f < buffer.getNumFrames(); ++f, ++frame)
            for (std::size_t c = 0; c < channels; ++c)
                buffer[f * channels + c] = float(amplitude * std::sin(step * double(frame)));
    }

private:
    double step, amplitude;
    long long frame = 0;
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
        else if (a == "--slow") o.slowMs = std::atoi(next().c_str());
        else if (a == "--inside") {
            o.inside = next();
            o.insideAt = std::atof(next().c_str());
        } else if (a == "--inside-in") {
            o.insideIn = next();
            o.insideInAt = std::atof(next().c_str());
        } else if (a == "--second") {
            o.secondHz = std::atof(next().c_str());
            o.secondAmplitude = std::atof(next().c_str());
        } else if (a == "--stop-first") o.stopFirst = std::atof(next().c_str());
        else if (a == "--list-every-frame") o.listEveryFrame = true;
    }
    return o;
}

class StreamApp : public ofBaseApp {
public:
    explicit StreamApp(Options options) : o(std::move(options)), kept(std::size_t(o.rate) * 30) {}

    void setup() override {
        if (o.list) ofSoundStreamListDevices();
        ofSoundStreamSettings& settings = ownSettings;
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
        if (o.secondAmplitude > 0) {
            ofSoundStreamSettings other;
            other.numOutputChannels = 2;
            other.sampleRate = std::size_t(o.rate);
            other.bufferSize = std::size_t(o.block);
            other.numBuffers = std::size_t(o.buffers);
            other.setOutListener(&second);
            secondStream.setup(other);
        }
        if (!o.sample.empty() && player.load(o.sample)) {
            player.setLoop(true);
            player.play();
        }
        started = std::chrono::steady_clock::now();
    }

    void update() override {
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (o.stopFirst >= 0 && since >= o.stopFirst && !firstStopped) {
            firstStopped = true;
            ofSoundStreamStop();
        }
        if (!o.listEveryFrame) return;
        const std::vector<ofSoundDevice> devices = ofSoundStreamGet().getDeviceList();
        std::printf("frame %.4f threads %d devices %zu\n", wallSeconds(), threadCount(), devices.size());
        std::fflush(stdout);
    }

    // The stream call named, made from inside a listener.
    void callInside(const std::string& call) {
        if (call == "stop") ofSoundStreamStop();
        else if (call == "close") ofSoundStreamClose();
        else if (call == "setup") ofSoundStreamSetup(ownSettings);
        else if (call == "start") ofSoundStreamStart();
        else if (call == "list") ofSoundStreamListDevices();
        insideReturned = true;
    }

    void audioOut(ofSoundBuffer& buffer) override {
        if (insideReturned) ++callsAfter;
        const std::size_t frames = buffer.getNumFrames(), channels = buffer.getNumChannels();
        if (o.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.slowMs));
        if (!o.inside.empty() && !insideCalled && double(outFrame) / o.rate >= o.insideAt) {
            insideCalled = true;
            callInside(o.inside);
        }
        const double step = 2 * M_PI * o.hz / o.rate;
        for (std::size_t f = 0; f < frames; ++f, ++outFrame) {
            const double t = double(outFrame) / o.rate;
            const bool bad = t >= o.badFrom && t < o.badTo;
            const float v = bad ? (f % 2 ? NAN : INFINITY) : float(o.amplitude * std::sin(step * double(outFrame)));
            for (std::size_t c = 0; c < channels; ++c) buffer[f * channels + c] = v;
        }
    }

    void audioIn(ofSoundBuffer& buffer) override {
        if (insideReturned) ++callsAfter;
        const std::size_t frames = buffer.getNumFrames();
        if (!o.insideIn.empty() && !insideCalled && double(filled.load()) / o.rate >= o.insideInAt) {
            insideCalled = true;
            callInside(o.insideIn);
        }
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
        const std::string call = o.inside.empty() ? o.insideIn : o.inside;
        if (!call.empty())
            std::printf("inside %s %s, %d calls after\n", call.c_str(), insideReturned ? "returned" : "not made",
                        callsAfter.load());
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
    ofSoundStreamSettings ownSettings;
    SineOut second{o.secondHz, o.secondAmplitude, o.rate};
    ofSoundStream secondStream;
    std::chrono::steady_clock::time_point started;
    bool firstStopped = false;
    std::atomic<bool> insideCalled{false}, insideReturned{false};
    std::atomic<int> callsAfter{0};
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
