/*
 * Forwards a player's calls to its backend and runs the calls that act on the whole sound system.
 * Each ofSoundPlayer owns one ofFmodSoundPlayer, and all of those share a single engine system,
 * opened by the first load or stream output. The free functions reach that system through
 * openSystem(), which returns null rather than creating one, so they open no audio by themselves.
 * Shutdown stops the streams before it closes the system they feed.
 */
#include "ofSoundPlayer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "audio_engine_mix.h"
#include "ofFmodSoundPlayer.h"
#include "ofLog.h"
#include "ofMath.h"
#include "ofSoundStream.h"

ofSoundPlayer::ofSoundPlayer() {
    // Opens no audio: the backend starts the shared system only when load() is called.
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
    // The backend stores the pan it is given before clamping its own copy, so clamping here keeps
    // getPan() in range too: setPan(3) reads back as 1.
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

float* ofSoundGetSpectrum(int nBands) {
    // Made once and never destroyed, so that a call from any destructor at
    // exit still finds it.
    static std::vector<float>& bands = *new std::vector<float>();
    // The last out-of-range count, so a call repeated each frame warns once. A valid count clears
    // it: 10000, 10000, 512, 10000 warns on the first and last calls.
    static std::optional<int> lastRefused;
    const int taken = std::clamp(nBands, 1, DUET_SPECTRUM_MAX_BANDS);
    if (taken != nBands && nBands != lastRefused)
        ofLog(OF_LOG_WARNING, "ofSoundPlayer") << "ofSoundGetSpectrum(): " << nBands << " bands asked for; giving "
                                               << taken << " (1 to " << DUET_SPECTRUM_MAX_BANDS << ")";
    lastRefused = taken != nBands ? std::optional(nBands) : std::nullopt;
    // Zeroed first, so the bands read silence when no system is open. Resizing may move the array,
    // which is why an earlier pointer ends with this call.
    bands.assign(std::size_t(taken), 0.0f);
    if (DUET_SYSTEM* system = ofFmodSoundPlayer::openSystem())
        if (DuetAudio_GetSpectrum(system, bands.data(), taken) != DUET_OK) std::fill(bands.begin(), bands.end(), 0.0f);
    return bands.data();
}

void ofSoundSetVolume(float volume) {
    ofFmodSoundPlayer::setMasterVolume(volume);
}

void ofSoundStopAll() {
    if (DUET_SYSTEM* system = ofFmodSoundPlayer::openSystem()) DuetAudio_StopAllChannels(system);
}

void ofSoundUpdate() {
    if (DUET_SYSTEM* system = ofFmodSoundPlayer::openSystem()) DuetAudio_System_Update(system);
}

void ofSoundCancelLoads() {
    // The switch takes no system, so it works before one exists. A load it cuts short returns
    // DUET_ERR_CANCELLED, which the backend's load() turns into false without logging.
    DuetAudio_SetLoadsCancelled(1);
}

void ofSoundAllowLoads() {
    DuetAudio_SetLoadsCancelled(0);
}

void ofSoundHoldDeviceOpening(bool held) {
    DuetAudio_SetDeviceOpeningHeld(held ? 1 : 0);
}
