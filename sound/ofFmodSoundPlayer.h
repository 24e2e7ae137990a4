#pragma once
// The sound player on the audio engine: one sample, and the newest voice
// started from it. Earlier voices sound on to their end unreferenced.
// All players share one engine system, created by the first load and
// closed by ofSoundShutdown. The player makes the audio library's calls
// under their FMOD names, which its adapter (ofFmodApi.h) hands to the
// engine's calls; this header speaks the engine's names, so what it
// installs holds none of the library's.
//
// Thread safety: main thread only. The engine mixes on its own thread; the
// player has no thread or lock of its own.
#include <string>

#include "audio_engine.h"
#include "ofBaseSoundPlayer.h"

class ofFmodSoundPlayer : public ofBaseSoundPlayer {
public:
    ofFmodSoundPlayer();
    ~ofFmodSoundPlayer() override;

    bool load(std::string fileName, bool stream = false) override;
    void unload() override;
    void play() override;
    void stop() override;

    void setVolume(float volume) override;
    void setPan(float pan) override;
    void setSpeed(float speed) override;
    void setPaused(bool paused) override;
    void setLoop(bool loop) override;
    void setMultiPlay(bool multiPlay) override;
    void setPosition(float fraction) override;
    void setPositionMS(int milliseconds) override;

    float getPosition() const override;
    int getPositionMS() const override;
    bool isPlaying() const override;
    float getSpeed() const override;
    float getPan() const override;
    bool isLoaded() const override;
    float getVolume() const override;

    // Creates and initialises the shared system unless that is done already.
    static void initializeFmod();
    // Closes the shared system if it is open; the next load opens a new one.
    static void closeFmod();
    // The shared system, for a sound stream's output: created and
    // initialised with device blocks of blockFrames unless it exists
    // already, whose blocks then stay as they are.
    static FMOD_SYSTEM* getSystem(unsigned int blockFrames);

private:
    bool multiPlayEnabled;
    bool loopEnabled;
    // Whether a sample is loaded; sampleHandle names it then, and is null
    // otherwise.
    bool sampleLoaded;
    bool pausedState;
    float stereoPan;
    float volumeLevel;
    float baseFrequency;
    float playbackSpeed;
    unsigned int lengthInSamples;
    FMOD_CHANNEL* currentVoice;
    FMOD_SOUND* sampleHandle;
};
