// Bars that follow what plays: Duet's two samples, played by presses as
// Duet plays them (the left half loops the WAV and restarts it, the right
// half adds a voice of the MP3; the height sets the volume, the place
// across the half the speed), and the spectrum of everything that sounds
// drawn as bars, one for each third of an octave from 50 Hz to 16 kHz.
// Each frame asks for the spectrum once and smooths it as visualisers
// do: a bar rises at once and falls by a fifth of its level a frame. Any
// key but Escape stops every sound; Escape or the close button ends it.
//
// The bars stand on the window's bottom edge, bar k from x = 32 + 30 k,
// 26 pixels wide, as tall as its level in dB above -60 dBFS (full scale
// reaches the top); a bar below -60 dBFS is not drawn.
#include <algorithm>
#include <array>
#include <cmath>

#include "ofMain.h"

namespace {

constexpr int kBands = 2048;                 // 11.7 Hz each at 48 kHz
constexpr float kBandHz = 24000.0f / kBands; // half the output rate over the bands
constexpr int kBars = 26;                    // thirds of an octave: 50 Hz to 16 kHz
constexpr float kLowestHz = 50.0f;
constexpr float kFloorDb = -60.0f;
constexpr float kFall = 0.8f; // a bar keeps this much of its level a frame
constexpr float kBarLeft = 32, kBarStep = 30, kBarWidth = 26;

// The bands a bar gathers: the third of an octave around its centre,
// at least one band wide.
struct BandSpan {
    int first, last;
};

BandSpan spanOf(int bar) {
    const float centre = kLowestHz * std::pow(2.0f, float(bar) / 3.0f);
    const float edge = std::pow(2.0f, 1.0f / 6.0f);
    const int first = std::clamp(int(centre / edge / kBandHz), 0, kBands - 1);
    const int last = std::clamp(int(centre * edge / kBandHz), first, kBands - 1);
    return {first, last};
}

} // namespace

class SpectrumApp : public ofBaseApp {
public:
    void setup() override {
        loop.load("334021__tovarine__holding-a-glass-bottle.wav");
        layers.load("334027__brindlecot__baby-alligator-calling-for-mom.mp3");
        loop.setLoop(true);
        layers.setMultiPlay(true);
    }

    void update() override {
        const float* bands = ofSoundGetSpectrum(kBands);
        for (int bar = 0; bar < kBars; ++bar) {
            const BandSpan span = spanOf(bar);
            const float now = *std::max_element(bands + span.first, bands + span.last + 1);
            levels[std::size_t(bar)] = std::max(now, levels[std::size_t(bar)] * kFall);
        }
    }

    void draw() override {
        const float bottom = float(ofGetHeight());
        for (int bar = 0; bar < kBars; ++bar) {
            const float level = levels[std::size_t(bar)];
            const float db = level > 0 ? 20.0f * std::log10(level) : kFloorDb;
            if (db <= kFloorDb) continue;
            const float top = ofMap(db, kFloorDb, 0, bottom, 0, true);
            const float left = kBarLeft + kBarStep * float(bar);
            for (float x = left; x < left + kBarWidth; ++x) ofDrawLine(x + 0.5f, top, x + 0.5f, bottom);
        }
        ofDrawBitmapString("press: left loops the WAV, right layers the MP3; any key stops", 20, 20);
    }

    void mousePressed(int x, int y, int) override {
        const float half = float(ofGetWidth() / 2);
        const float volume = ofMap(float(y), float(ofGetHeight()), 0, 0, 1);
        ofSoundPlayer& player = x < half ? loop : layers;
        const float across = x < half ? float(x) : float(x) - half;
        player.setVolume(volume);
        player.setSpeed(ofMap(across, 0, half, 0, 2));
        player.play();
    }

    void keyPressed(int) override { ofSoundStopAll(); }

private:
    ofSoundPlayer loop, layers;
    std::array<float, kBars> levels{};
};

int main() {
    ofSetupOpenGL(1024, 768, OF_WINDOW);
    return ofRunApp(new SpectrumApp());
}
