#include "ofSoundPlayer.h"

#include "ofFmodSoundPlayer.h"
#include "ofMath.h"
#include "ofSoundStream.h"

ofSoundPlayer::ofSoundPlayer() {
    backend = std::make_shared<ofFmodSoundPlayer>();
}

ofSoundPlayer::~ofSoundPlayer() = default;

bool ofSoundPlayer::load(std::string fileName, bool stream) {
    if (!backend) return false;
    return backend->load(fileName, stream);
}

void ofSoundPlayer::unload() {
    if (backend) backend->unload();
}

void ofSoundPlayer::play() {
    if (backend) backend->play();
}

void ofSoundPlayer::stop() {
    if (backend) backend->stop();
}

void ofSoundPlayer::setVolume(float volume) {
    if (backend) backend->setVolume(volume);
}

void ofSoundPlayer::setPan(float pan) {
    if (backend) backend->setPan(ofClamp(pan, -1, 1));
}

void ofSoundPlayer::setSpeed(float speed) {
    if (backend) backend->setSpeed(speed);
}

void ofSoundPlayer::setPaused(bool paused) {
    if (backend) backend->setPaused(paused);
}

void ofSoundPlayer::setLoop(bool loop) {
    if (backend) backend->setLoop(loop);
}

void ofSoundPlayer::setMultiPlay(bool multiPlay) {
    if (backend) backend->setMultiPlay(multiPlay);
}

void ofSoundPlayer::setPosition(float fraction) {
    if (backend) backend->setPosition(fraction);
}

void ofSoundPlayer::setPositionMS(int milliseconds) {
    if (backend) backend->setPositionMS(milliseconds);
}

float ofSoundPlayer::getPosition() const {
    return backend ? backend->getPosition() : 0;
}

int ofSoundPlayer::getPositionMS() const {
    return backend ? backend->getPositionMS() : 0;
}

bool ofSoundPlayer::isPlaying() const {
    return backend ? backend->isPlaying() : false;
}

float ofSoundPlayer::getSpeed() const {
    return backend ? backend->getSpeed() : 0;
}

float ofSoundPlayer::getPan() const {
    return backend ? backend->getPan() : 0;
}

bool ofSoundPlayer::isLoaded() const {
    return backend ? backend->isLoaded() : false;
}

float ofSoundPlayer::getVolume() const {
    return backend ? backend->getVolume() : 0;
}

void ofSoundShutdown() {
    // The streams' listeners are not called once the system closes.
    ofSoundStreamStopAll();
    ofFmodSoundPlayer::closeFmod();
}

void ofSoundCancelLoads() {
    DuetAudio_SetLoadsCancelled(1);
}

void ofSoundAllowLoads() {
    DuetAudio_SetLoadsCancelled(0);
}
