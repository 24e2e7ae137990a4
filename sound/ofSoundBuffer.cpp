/*
 * Sizes a block and counts its frames: 7 samples in 2 channels make 3.
 */
#include "ofSoundBuffer.h"

void ofSoundBuffer::allocate(std::size_t numFrames, std::size_t numChannels) {
    numChannels_ = numChannels;
    samples_.assign(numFrames * numChannels, 0.f);
}

std::size_t ofSoundBuffer::getNumFrames() const {
    return numChannels_ == 0 ? 0 : samples_.size() / numChannels_;
}
