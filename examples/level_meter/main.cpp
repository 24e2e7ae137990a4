// A level meter of the microphone on the Duet kit: the app's own audioIn
// measures each block the default capture device records, and the window
// draws the level as a bar, from -60 dBFS at the left end to 0 dBFS at the
// right, with the figure beside it. Escape or the close button ends the
// program.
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

constexpr float barLeft = 20, barRight = 620, barTop = 60, barBottom = 100;
constexpr float floorDb = -60;

} // namespace

class LevelMeterApp : public ofBaseApp {
public:
    void setup() override {
        // No output channel, one input channel, the app as the listener.
        ofSoundStreamSetup(0, 1);
    }

    // The audio thread: no lock, allocation or I/O here; the level goes to
    // the window by an atomic.
    void audioIn(ofSoundBuffer& buffer) override {
        double sum = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i) sum += double(buffer[i]) * buffer[i];
        const double rms = buffer.size() ? std::sqrt(sum / double(buffer.size())) : 0;
        level.store(float(rms), std::memory_order_relaxed);
        blocks.fetch_add(1, std::memory_order_relaxed);
    }

    void draw() override {
        const float rms = level.load(std::memory_order_relaxed);
        const float db = rms > 0 ? std::max(floorDb, 20 * std::log10(rms)) : floorDb;
        const float end = ofMap(db, floorDb, 0, barLeft, barRight, true);
        // The bar, filled row by row, and its frame.
        for (float y = barTop + 2; y < barBottom - 1; ++y) ofDrawLine(barLeft, y + 0.5f, end, y + 0.5f);
        ofDrawLine(barLeft, barTop + 0.5f, barRight, barTop + 0.5f);
        ofDrawLine(barLeft, barBottom + 0.5f, barRight, barBottom + 0.5f);
        if (blocks.load(std::memory_order_relaxed) == 0) ofDrawBitmapString("waiting for the microphone", 20, 30);
        else ofDrawBitmapString("level " + fixed(db, 1) + " dBFS", 20, 30);
    }

private:
    std::atomic<float> level{0};
    std::atomic<unsigned> blocks{0};
};

int main() {
    ofSetupOpenGL(640, 480, OF_WINDOW);
    return ofRunApp(new LevelMeterApp());
}
