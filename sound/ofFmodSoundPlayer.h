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

    // Loads the file: decoded whole into memory, or with `stream` opened
    // to be decoded as it plays, a few hundred milliseconds ahead, on a
    // thread of its own. A whole decode holds the calling thread (the frame
    // loop, in setup() or a frame) until it is done, at a cost that grows
    // with the file's length: measured here (AMD EPYC Zen 5, shared),
    // about 0.055 s for each minute of a stereo MP3 and 0.045 s for a
    // minute of 16-bit stereo WAV at 48 kHz, so some 3.5 s resp. 2.6 s for
    // an hour (docs/benchmarks.md); and it takes the memory of its
    // samples, 23 MB a minute (stereo at 48 kHz in 4-byte floats), at its
    // peak too. A long file is for `stream`, which opens at
    // once whatever its length and holds about 150 KB. Files of three to
    // eight channels play mixed down to stereo. A load cut short by a
    // termination signal (ofSoundCancelLoads) fails without an error line.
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
    static DUET_SYSTEM* getSystem(unsigned int blockFrames);
    // The shared system while it is open, else null (nothing is made).
    static DUET_SYSTEM* openSystem();
    // The volume over every voice: set on the open system, and on every
    // system opened later.
    static void setMasterVolume(float volume);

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
    DUET_CHANNEL* currentVoice;
    DUET_SOUND* sampleHandle;
};
