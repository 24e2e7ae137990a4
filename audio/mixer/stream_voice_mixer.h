// One stream voice as the mixer runs it: its frames come from the ring its
// decoder thread fills, never from the file. Audio thread only: nothing
// here locks, allocates, waits or prints.
#pragma once

#include "mixer/voice_mixer.h"

namespace duet::audio {

// Writes `frames` resampled frames into the scratch voice buffers, as
// resample() does for a sound decoded whole, and moves the voice on.
// Frames the decoder has not reached yet play as silence. False once a
// voice that does not loop has run off the end. Real-time.
bool resampleStream(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int frames);

// Moves a voice that makes no sound on by `frames`, so it keeps time and
// lets its decoder go on. False as resampleStream. Real-time.
bool advanceStream(MixVoice& voice, int frames);

}  // namespace duet::audio
