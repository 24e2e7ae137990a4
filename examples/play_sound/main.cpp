// A window on the Duet kit with one sound looping from the start: a press
// sets its volume from the height of the press (1 at the top, 0 at the
// bottom); Escape or the close button ends the program.
#include "ofMain.h"

class PlaySoundApp : public ofBaseApp {
public:
    void setup() override {
        // Looked up in the folder `data` beside the executable.
        loaded = sound.load("sound.wav");
        sound.setLoop(true);
        sound.play();
    }

    void draw() override {
        if (loaded) {
            ofDrawBitmapString("sound.wav at volume " + ofToString(volume), 20, 20);
        } else {
            ofDrawBitmapString("no data/sound.wav beside the program", 20, 20);
        }
    }

    void mousePressed(int, int y, int) override {
        volume = ofMap(static_cast<float>(y), static_cast<float>(ofGetHeight()), 0, 0, 1, true);
        sound.setVolume(volume);
    }

private:
    ofSoundPlayer sound;
    bool loaded = false;
    float volume = 1;
};

int main() {
    ofSetupOpenGL(640, 480, OF_WINDOW);
    // 0 after Escape or the close button; the signal's number after one.
    return ofRunApp(new PlaySoundApp());
}
