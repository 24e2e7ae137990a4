// The mix's last step: the block's accumulator into the caller's buffer.
// Real-time: a plain loop over arrays.
#pragma once

namespace duet::audio {

// out[2i] and out[2i + 1] are left[i] and right[i], clamped to [-1, 1].
void interleaveClamped(const float* left, const float* right, float* out, int frames);

}  // namespace duet::audio
