#pragma once
// The sound player an application holds, one per sample. It forwards every
// operation to the player it owns and adds one rule of its own: pan is held
// to [-1, 1] before it is passed on.
//
// Thread safety: main thread only, like the player it owns.
#include <memory>
#include <string>

#include "ofBaseSoundPlayer.h"

class ofSoundPlayer : public ofBaseSoundPlayer {
public:
    ofSoundPlayer();
    ~ofSoundPlayer() override;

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

protected:
    // Set once by the constructor; every operation goes to it. Without one,
    // commands do nothing and queries answer false or 0.
    std::shared_ptr<ofBaseSoundPlayer> backend;
};

// The sound subsystem's exit hook: stops every sound stream, then closes the
// audio system all players share. The kit's exit sequence calls it after the
// application's players are gone.
// Thread safety: the main thread; or, once, the kit's exit watchdog, while
// it holds the main thread inside the window system for good, the players
// and the streams still there (kit/ofExitWatchdog.h).
void ofSoundShutdown();

// Cancels loads for a program that is ending: a load in progress stops
// within a few milliseconds and fails, as does every later one, quietly
// (no error line: nothing is wrong with the file). The kit's termination
// signal handler calls it, so that a long sample loading in setup() does
// not hold the program's end up; ofSoundAllowLoads undoes it.
// Thread safety: any thread; async-signal-safe (one lock-free store).
void ofSoundCancelLoads();
// Lets loads go on again: the kit calls it as it starts.
// Thread safety: any thread; async-signal-safe.
void ofSoundAllowLoads();
