#pragma once
// One sound player: one loaded sample, its playback settings and its play
// position. Volume 1 is full level; pan runs from -1 (left) to 1 (right);
// speed multiplies the sample's own rate; a position is a fraction of the
// sample's length or a count of milliseconds.
//
// Thread safety: a player is used from one thread, the application's main
// thread.
#include <string>

class ofBaseSoundPlayer {
public:
    virtual ~ofBaseSoundPlayer() {}

    // The name is taken by value: a player may rewrite its own copy (into a
    // data-folder path) without touching the caller's.
    virtual bool load(std::string fileName, bool stream = false) = 0;
    virtual void unload() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;

    virtual void setVolume(float volume) = 0;
    virtual void setPan(float pan) = 0;
    virtual void setSpeed(float speed) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void setLoop(bool loop) = 0;
    virtual void setMultiPlay(bool multiPlay) = 0;
    virtual void setPosition(float fraction) = 0;
    virtual void setPositionMS(int milliseconds) = 0;

    virtual float getPosition() const = 0;
    virtual int getPositionMS() const = 0;
    virtual bool isPlaying() const = 0;
    virtual float getSpeed() const = 0;
    virtual float getPan() const = 0;
    virtual bool isLoaded() const = 0;
    virtual float getVolume() const = 0;
};
