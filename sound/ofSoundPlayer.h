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

// ---- The whole sound system's calls ----------------------------------------
// Main thread, like the players. Each acts on the system every player
// shares, and does nothing of its own before the first load or stream has
// made one (the master volume is kept for it).

// The magnitudes of what the system's mix last sent to the output (every
// player and the program's own sound stream), in nBands linear bands from
// 0 Hz to half the output rate (48 kHz on a device: band k spans
// k * 24000 / nBands Hz up to the next band). The output's two sides are
// averaged over the newest 4096 frames (85 ms), or twice nBands when that
// is more, windowed with a flat top and transformed; a band reads the
// amplitude of its strongest frequency, a full-scale sine 1.0 wherever it
// lies in the band, silence 0. One tone also lights a few bands around its
// own, lower. The system keeps its output for this from the first call on:
// that call reads silence, the next ones what was kept since. Nothing is
// smoothed: smooth the values from frame to frame as the drawing needs.
// nBands is taken to 1 to 8192 (outside that, one warning line, when the
// count asked changes). Before any sound system exists every band is 0. The array holds nBands values and stays valid,
// unchanged, until the next call.
float* ofSoundGetSpectrum(int nBands);

// A volume over every player (not a sound stream's own sound), on top of
// each player's own, from 0 to 1 (1 at the start; NaN counts as 0): every
// voice sounds at its volume times this one. A change glides over 5 ms, as
// a player's volume does. Kept until changed, across the system's close
// and a new system.
void ofSoundSetVolume(float volume);

// Stops every voice of every player, each fading out over 5 ms as a
// player's stop does; the players stay loaded and play again on play().
void ofSoundStopAll();

// Hands the settings made since the last update to the mix. Every play()
// does it already; call it each frame when settings change between plays
// of voices started paused.
void ofSoundUpdate();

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

// Holds back the sound device's first opening while a program starts, or
// lets go of it: the kit holds it from setup() until its first frame is
// on screen (not on Windows, where a device's start is slow), so that the
// device's libraries and threads start beside the frame loop's first idle
// wait rather than beside the first frame. A play() lets go at once, and
// a system waits 250 ms at most from its start; meanwhile its voices and
// streams run as they do before any device opens (audio_engine.h,
// DuetAudio_SetDeviceOpeningHeld).
// Thread safety: any thread.
void ofSoundHoldDeviceOpening(bool held);
