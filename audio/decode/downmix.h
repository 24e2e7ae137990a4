// Files of three to eight channels, mixed down to stereo as they are
// decoded: a sound the mixer plays has one or two channels, whatever its
// file held, so every kernel of the mixer stays as it is, a sound decoded
// whole takes the memory of stereo, and a stream's ring too.
//
// The channels' places. libsndfile hands the channels in the order they
// are stored and, for the files it reads here, says nothing of what each
// one is; so the count decides, in the order of WAV (the default masks of
// WAVE_FORMAT_EXTENSIBLE, also FLAC's, AIFF's and CAF's order):
//   3  L R C                      6  L R C LFE Ls Rs (5.1)
//   4  L R Ls Rs (quad, 4.0)      7  L R C LFE Cs Ls Rs (6.1)
//   5  L R C Ls Rs (5.0)          8  L R C LFE Lb Rb Ls Rs (7.1)
// and in Vorbis's order for an Ogg file (Vorbis and Opus alike):
//   3  L C R                      6  L C R Ls Rs LFE
//   4  L R Ls Rs                  7  L C R Ls Rs Cs LFE
//   5  L C R Ls Rs                8  L C R Ls Rs Lb Rb LFE
//
// The gains (ITU-R BS.775's stereo downmix): a left channel (front, side
// or back) goes to the left side, a right one to the right; the front one
// at 1, the surround ones at 1/sqrt 2 (-3 dB); the centre goes to both
// sides at 1/sqrt 2, the back centre (Cs) to both at 1/2 (-6 dB); the LFE
// channel is dropped. So a sound in one place keeps its level and power:
// in the front pair as the stereo file would play, in the centre at the
// same power on the two sides.
//
// No normalisation: the gains are not scaled down to keep a sum of full
// channels below full scale. Where every channel is loud at once a side
// may pass 1 (at most 1 + 3/sqrt 2 for 7.1, 3.1 times); the mix's peak
// limiter holds it at its ceiling, as any loud mix of voices.
//
// One and two channels are played as they are; more than kMaxFileChannels
// are refused (DUET_ERR_FORMAT).
#pragma once

#include <sndfile.h>

#include <cstddef>

namespace duet::audio {

inline constexpr int kMaxFileChannels = 8;

struct Downmix {
  int fileChannels = 0;
  int soundChannels = 0;  // 1 or 2: what the mixer plays
  // For a file of more than two channels: each one's gain to the left and
  // to the right side.
  float left[kMaxFileChannels] = {};
  float right[kMaxFileChannels] = {};
  bool mixes() const { return fileChannels != soundChannels; }
};

// The downmix for a file libsndfile opened with `info`; soundChannels 0
// for a file of no channels or more than kMaxFileChannels.
Downmix downmixFor(const SF_INFO& info);

// The next `frames` frames of the file, read as `downmix` says into `out`
// (soundChannels wide), through `scratch` (room for frames × fileChannels)
// when it mixes. The frames read; 0 (or less) at the end, as libsndfile's
// read.
sf_count_t readSoundFrames(SNDFILE* file, const Downmix& downmix, float* out, sf_count_t frames, float* scratch);

}  // namespace duet::audio
