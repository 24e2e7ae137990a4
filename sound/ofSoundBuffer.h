#pragma once
// One block of sound for an application's audio callbacks: interleaved float
// samples, how many channels they interleave, their rate, and which device
// and which of its blocks they belong to.
//
// Thread safety: a plain value; a buffer belongs to the thread that fills or
// reads it (for a sound stream, its audio thread).
#include <cstddef>
#include <vector>

class ofSoundBuffer {
public:
    ofSoundBuffer() = default;

    // Room for the given frames of the given channels, all silent.
    void allocate(std::size_t numFrames, std::size_t numChannels);

    std::vector<float>& getBuffer() { return samples_; }
    const std::vector<float>& getBuffer() const { return samples_; }
    // Every sample of every channel.
    std::size_t size() const { return samples_.size(); }
    float& operator[](std::size_t index) { return samples_[index]; }
    const float& operator[](std::size_t index) const { return samples_[index]; }

    // Whole frames only: a trailing partial frame does not count, and a
    // buffer of no channels holds no frame.
    std::size_t getNumFrames() const;
    std::size_t getNumChannels() const { return numChannels_; }
    void setNumChannels(std::size_t numChannels) { numChannels_ = numChannels; }
    unsigned int getSampleRate() const { return sampleRate_; }
    void setSampleRate(unsigned int sampleRate) { sampleRate_ = sampleRate; }

    int getDeviceID() const { return deviceID_; }
    void setDeviceID(int deviceID) { deviceID_ = deviceID; }
    // The number of blocks the stream handed over before this one.
    unsigned long long getTickCount() const { return tickCount_; }
    void setTickCount(unsigned long long tickCount) { tickCount_ = tickCount; }

private:
    std::vector<float> samples_;
    std::size_t numChannels_ = 1;
    unsigned int sampleRate_ = 44100;
    int deviceID_ = 0;
    unsigned long long tickCount_ = 0;
};
