#include "ofFmodSoundPlayer.h"

#include <cmath>
#include <cstdint>

#include "audio_engine_mix.h"
#include "ofDataPath.h"
#include "ofFmodApi.h"
#include "ofLog.h"
#include "ofMath.h"

// ---- The system all players share ------------------------------------------

static FMOD_SYSTEM* sys = nullptr;
static bool bFmodInitialized_ = false;
static constexpr int defaultBuffersize = 1024;
static int buffersize = defaultBuffersize;

static constexpr int channelCount = 32;
// ofSoundSetVolume's, for every system from now on.
static float masterVolume = 1;

// Results here are not examined: a system that failed to start refuses
// every later call, and the load that follows reports the failure the user
// can act on.
void ofFmodSoundPlayer::initializeFmod() {
    if (bFmodInitialized_) return;
    FMOD_System_Create(&sys);
    unsigned int reportedLength = 0;
    int numBuffers = 0;
    FMOD_System_GetDSPBufferSize(sys, &reportedLength, &numBuffers);
    FMOD_System_SetDSPBufferSize(sys, buffersize, numBuffers);
    FMOD_System_Init(sys, channelCount, FMOD_INIT_NORMAL, nullptr);
    bFmodInitialized_ = true;
    if (masterVolume != 1) DuetAudio_SetMasterVolume(sys, masterVolume);
}

void ofFmodSoundPlayer::closeFmod() {
    if (!bFmodInitialized_) return;
    FMOD_System_Close(sys);
    bFmodInitialized_ = false;
    buffersize = defaultBuffersize;
}

DUET_SYSTEM* ofFmodSoundPlayer::getSystem(unsigned int blockFrames) {
    if (!bFmodInitialized_) buffersize = int(blockFrames);
    initializeFmod();
    return sys;
}

FMOD_SYSTEM* ofFmodSoundPlayer::openSystem() {
    return bFmodInitialized_ ? sys : nullptr;
}

void ofFmodSoundPlayer::setMasterVolume(float volume) {
    masterVolume = volume;
    if (bFmodInitialized_) DuetAudio_SetMasterVolume(sys, volume);
}

// ---- Lifetime and loading ------------------------------------------------

ofFmodSoundPlayer::ofFmodSoundPlayer()
    : multiPlayEnabled(false),
      loopEnabled(false),
      sampleLoaded(false),
      pausedState(false),
      stereoPan(0),
      volumeLevel(1),
      baseFrequency(44100),
      playbackSpeed(1),
      lengthInSamples(0),
      currentVoice(nullptr),
      sampleHandle(nullptr) {}

ofFmodSoundPlayer::~ofFmodSoundPlayer() {
    unload();
}

bool ofFmodSoundPlayer::load(std::string fileName, bool stream) {
    fileName = ofToDataPath(fileName, false);
    multiPlayEnabled = false;
    initializeFmod();
    unload();

    FMOD_MODE mode = stream ? FMOD_SOFTWARE | FMOD_CREATESTREAM : FMOD_SOFTWARE;
    FMOD_RESULT result = FMOD_System_CreateSound(sys, fileName.c_str(), mode, nullptr, &sampleHandle);
    if (result != FMOD_OK) {
        sampleHandle = nullptr;
        sampleLoaded = false;
        // A load cut short by the program's own end is no fault of the file.
        if (result != DUET_ERR_CANCELLED)
            ofLogError("ofFmodSoundPlayer") << "loadSound(): could not load \"" << fileName << "\"";
        return false;
    }
    sampleLoaded = true;
    FMOD_Sound_GetLength(sampleHandle, &lengthInSamples, FMOD_TIMEUNIT_PCM);
    return true;
}

void ofFmodSoundPlayer::unload() {
    if (!sampleLoaded) return;
    stop();
    FMOD_Sound_Release(sampleHandle);
    sampleHandle = nullptr;
    sampleLoaded = false;
}

// ---- Playing -------------------------------------------------------------

void ofFmodSoundPlayer::play() {
    if (!sampleLoaded) return;

    // The previous voice stops unless multi-play is on and loop off: loop on
    // wins over multi-play, as a looping sample is only ever heard once.
    // Two steps of the player's contract, so with loop on and multi-play
    // off the voice is stopped twice; the engine refuses the second stop
    // without effect.
    if (loopEnabled) FMOD_Channel_Stop(currentVoice);
    if (!multiPlayEnabled) FMOD_Channel_Stop(currentVoice);

    FMOD_System_PlaySound(sys, FMOD_CHANNEL_FREE, sampleHandle, pausedState, &currentVoice);
    FMOD_Channel_GetFrequency(currentVoice, &baseFrequency);
    FMOD_Channel_SetVolume(currentVoice, volumeLevel);
    setPan(stereoPan);
    FMOD_Channel_SetFrequency(currentVoice, baseFrequency * playbackSpeed);
    FMOD_Channel_SetMode(currentVoice, loopEnabled ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    FMOD_System_Update(sys);
}

void ofFmodSoundPlayer::stop() {
    FMOD_Channel_Stop(currentVoice);
}

// ---- Settings: stored always, applied to the newest voice while it plays --

void ofFmodSoundPlayer::setVolume(float volume) {
    if (isPlaying()) FMOD_Channel_SetVolume(currentVoice, volume);
    volumeLevel = volume;
}

void ofFmodSoundPlayer::setPan(float pan) {
    stereoPan = pan;
    pan = ofClamp(pan, -1, 1);
    if (isPlaying()) FMOD_Channel_SetPan(currentVoice, pan);
}

void ofFmodSoundPlayer::setSpeed(float speed) {
    if (isPlaying()) FMOD_Channel_SetFrequency(currentVoice, baseFrequency * speed);
    playbackSpeed = speed;
}

// Pause is remembered only when it took effect, so a request made while
// nothing plays does not leave the next voice silently paused.
void ofFmodSoundPlayer::setPaused(bool paused) {
    if (!isPlaying()) return;
    FMOD_Channel_SetPaused(currentVoice, paused);
    pausedState = paused;
}

void ofFmodSoundPlayer::setLoop(bool loop) {
    if (isPlaying()) FMOD_Channel_SetMode(currentVoice, loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    loopEnabled = loop;
}

void ofFmodSoundPlayer::setMultiPlay(bool multiPlay) {
    multiPlayEnabled = multiPlay;
}

// ---- Position ------------------------------------------------------------

void ofFmodSoundPlayer::setPosition(float fraction) {
    if (!isPlaying()) return;
    float sample = static_cast<float>(lengthInSamples) * fraction;
    // Outside the int range (or NaN) the conversion below is undefined;
    // there is no sample to seek to there, so the request is dropped.
    if (!(sample >= -2147483648.0f && sample < 2147483648.0f)) return;
    auto position = static_cast<std::int32_t>(sample);
    FMOD_Channel_SetPosition(currentVoice, static_cast<unsigned int>(position), FMOD_TIMEUNIT_PCM);
}

void ofFmodSoundPlayer::setPositionMS(int milliseconds) {
    if (!isPlaying()) return;
    FMOD_Channel_SetPosition(currentVoice, static_cast<unsigned int>(milliseconds), FMOD_TIMEUNIT_MS);
}

float ofFmodSoundPlayer::getPosition() const {
    if (!isPlaying()) return 0;
    unsigned int position = 0;
    FMOD_Channel_GetPosition(currentVoice, &position, FMOD_TIMEUNIT_PCM);
    if (lengthInSamples == 0) return 0;
    return static_cast<float>(position) / static_cast<float>(lengthInSamples);
}

int ofFmodSoundPlayer::getPositionMS() const {
    if (!isPlaying()) return 0;
    unsigned int position = 0;
    FMOD_Channel_GetPosition(currentVoice, &position, FMOD_TIMEUNIT_MS);
    return static_cast<int>(position);
}

// ---- Queries -------------------------------------------------------------

bool ofFmodSoundPlayer::isPlaying() const {
    if (!sampleLoaded) return false;
    FMOD_BOOL playing = 0;
    FMOD_Channel_IsPlaying(currentVoice, &playing);
    return playing != 0;
}

float ofFmodSoundPlayer::getSpeed() const {
    return playbackSpeed;
}

float ofFmodSoundPlayer::getPan() const {
    return stereoPan;
}

bool ofFmodSoundPlayer::isLoaded() const {
    return sampleLoaded;
}

float ofFmodSoundPlayer::getVolume() const {
    return volumeLevel;
}
