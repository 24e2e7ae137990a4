// A synthesizer on the Duet kit: a sine made in the app's own audioOut,
// whose pitch follows the mouse across the window (110 Hz at the left edge,
// four octaves up at the right: 440 Hz in the middle) and whose volume
// follows it down the window (full at the top, silent at the bottom). It
// plays through the same device as the kit's sound players. Escape or the
// close button ends the program.
#include <atomic>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "ofMain.h"

namespace {

// A figure with so many decimals.
std::string fixed(float value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

} // namespace

class SynthApp : public ofBaseApp {
public:
    void setup() override {
        // Two output channels, no input, the app as the listener: 48 kHz,
        // blocks of 256 frames.
        ofSoundStreamSetup(2, 0);
    }

    void draw() override {
        ofDrawBitmapString("pitch " + fixed(targetHz.load(), 1) + " Hz, volume " + fixed(targetVolume.load(), 2), 20,
                           20);
        ofDrawBitmapString("move the mouse: across for the pitch, down for the volume", 20, 40);
    }

    void mouseMoved(int x, int y) override { follow(x, y); }
    void mouseDragged(int x, int y, int) override { follow(x, y); }

    // The audio thread: no lock, allocation or I/O here. The settings
    // arrive by atomics and glide over a few milliseconds, so a jump of the
    // mouse makes no click.
    void audioOut(ofSoundBuffer& buffer) override {
        const double rate = buffer.getSampleRate();
        const float wantedHz = targetHz.load(std::memory_order_relaxed);
        const float wantedVolume = targetVolume.load(std::memory_order_relaxed);
        const std::size_t channels = buffer.getNumChannels();
        for (std::size_t frame = 0; frame < buffer.getNumFrames(); ++frame) {
            hz += (wantedHz - hz) * glide;
            volume += (wantedVolume - volume) * glide;
            phase += 2 * M_PI * hz / rate;
            if (phase > 2 * M_PI) phase -= 2 * M_PI;
            const float sample = float(0.5 * volume * std::sin(phase));
            for (std::size_t c = 0; c < channels; ++c) buffer[frame * channels + c] = sample;
        }
    }

private:
    void follow(int x, int y) {
        const float across = ofClamp(float(x) / float(ofGetWidth()), 0, 1);
        targetHz.store(110.f * std::pow(2.f, 4.f * across), std::memory_order_relaxed);
        targetVolume.store(ofMap(float(y), 0, float(ofGetHeight()), 1, 0, true), std::memory_order_relaxed);
    }

    std::atomic<float> targetHz{440.f};
    std::atomic<float> targetVolume{0.5f};
    // The audio thread's own.
    double phase = 0;
    float hz = 440.f, volume = 0.f;
    static constexpr float glide = 0.002f; // about 10 ms at 48 kHz
};

int main() {
    ofSetupOpenGL(640, 480, OF_WINDOW);
    return ofRunApp(new SynthApp());
}
