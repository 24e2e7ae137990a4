/*
 * Plays two samples from mouse presses, one for each half of the window. setup loads both players
 * and zeroes the stored values; a press then sets volume and speed on its player before starting
 * it, and draw shows the stored volumes.
 */
#include "ofApp.h"

void ofApp::setup() {
    sound1.load("334021__tovarine__holding-a-glass-bottle.wav", false);
    sound2.load("334027__brindlecot__baby-alligator-calling-for-mom.mp3", false);
    volume1 = 0;
    volume2 = 0;
    speed1 = 0;
    speed2 = 0;
    sound1.setLoop(true);
    // A new press lets earlier plays of sound2 carry on instead of cutting them off.
    sound2.setMultiPlay(true);
}

void ofApp::update() {}

void ofApp::draw() {
    float half = static_cast<float>(ofGetWidth() / 2);
    ofDrawLine(half, 0, half, static_cast<float>(ofGetHeight()));
    ofDrawBitmapString("Sound1: Volume is " + ofToString(volume1), 20, 20);
    ofDrawBitmapString("Sound2: Volume is " + ofToString(volume2), static_cast<float>(ofGetWidth() / 2 + 20), 20);
}

void ofApp::keyPressed(int) {}
void ofApp::keyReleased(int) {}
void ofApp::mouseMoved(int, int) {}
void ofApp::mouseDragged(int, int, int) {}

// The press's half picks the sample: height sets the volume (1 at the top),
// the position across the half sets the speed (0 to 2).
void ofApp::mousePressed(int x, int y, int) {
    int half = ofGetWidth() / 2;
    if (x < half) {
        // The input range runs from the height down to 0, which flips the axis: in a window 768
        // high, y 192 gives 0.75.
        volume1 = ofMap(static_cast<float>(y), static_cast<float>(ofGetHeight()), 0, 0, 1, false);
        sound1.setVolume(volume1);
        speed1 = ofMap(static_cast<float>(x), 0, static_cast<float>(ofGetWidth() / 2), 0, 2, false);
        sound1.setSpeed(speed1);
        sound1.play();
    } else {
        volume2 = ofMap(static_cast<float>(y), static_cast<float>(ofGetHeight()), 0, 0, 1, false);
        sound2.setVolume(volume2);
        // In a window 1024 wide, x 768 gives speed 1.
        speed2 = ofMap(static_cast<float>(x), static_cast<float>(ofGetWidth() / 2), static_cast<float>(ofGetWidth()), 0,
                       2, false);
        sound2.setSpeed(speed2);
        sound2.play();
    }
}

void ofApp::mouseReleased(int, int, int) {}
void ofApp::mouseEntered(int, int) {}
void ofApp::mouseExited(int, int) {}
void ofApp::windowResized(int, int) {}
void ofApp::dragEvent(ofDragInfo) {}
void ofApp::gotMessage(ofMessage) {}
