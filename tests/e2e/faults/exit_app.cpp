// A program on the kit that ends itself with std::exit while everything
// runs, for the end-to-end exit tests:
//
//   duet_e2e_exit_app SAMPLE FRAMES STATUS update|thread|key|audio
//
// SAMPLE plays in a loop on a sound player and a sound stream's audioOut
// writes a quiet tone beside it; once FRAMES frames have been drawn,
// std::exit(STATUS) is called from update() (update) or from a thread of
// the program's own while the frames go on (thread), or from audioOut on
// the audio thread (audio); or at the first key
// pressed, from keyPressed (key), inside the window system's event
// processing. One line on stdout, "exiting", says that the exit was called.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ofMain.h"

namespace {

struct Options {
    std::string sample;
    int frames = 0;
    int status = 0;
    std::string from;
};

class ExitApp : public ofBaseApp {
public:
    explicit ExitApp(Options options) : o(std::move(options)) {}

    void setup() override {
        ofSoundStreamSettings settings;
        settings.numOutputChannels = 2;
        settings.bufferSize = 256;
        settings.numBuffers = 4;
        ofSoundStreamSetup(settings);
        if (player.load(o.sample)) {
            player.setLoop(true);
            player.play();
        }
        if (o.from == "thread") std::thread([this] { exitAfterTheFrames(); }).detach();
    }

    void update() override {
        if (o.from == "update" && drawn.load() >= o.frames) exitNow();
    }

    void keyPressed(int) override {
        if (o.from == "key") exitNow();
    }

    void draw() override { drawn.fetch_add(1); }

    void audioOut(ofSoundBuffer& buffer) override {
        if (o.from == "audio" && drawn.load() >= o.frames && !exited.exchange(true)) exitNow();
        for (std::size_t f = 0; f < buffer.getNumFrames(); ++f, ++phase) {
            const float v = 0.1f * float(std::sin(2 * M_PI * 440.0 * double(phase) / 48000.0));
            for (std::size_t c = 0; c < buffer.getNumChannels(); ++c) buffer[f * buffer.getNumChannels() + c] = v;
        }
    }

private:
    void exitAfterTheFrames() {
        while (drawn.load() < o.frames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        exitNow();
    }

    void exitNow() {
        std::printf("exiting\n");
        std::fflush(stdout);
        std::exit(o.status);
    }

    Options o;
    ofSoundPlayer player;
    std::atomic<int> drawn{0};
    std::atomic<bool> exited{false};
    long long phase = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: duet_e2e_exit_app SAMPLE FRAMES STATUS update|thread|key|audio\n");
        return 2;
    }
    Options o{argv[1], std::atoi(argv[2]), std::atoi(argv[3]), argv[4]};
    ofSetupOpenGL(320, 240, OF_WINDOW);
    ofRunApp(new ExitApp(o));
    return 0;
}
