/*
 * Works out how much each channel of a multichannel file adds to the two stereo sides, and applies
 * it as frames are read. downmixFor finds each channel's place by container and count and stores
 * its gains; readSoundFrames then weighs and sums every frame with them. Nothing is kept between
 * calls but the caller's Downmix.
 */
#include "decode/downmix.h"

#include <cmath>

namespace duet::audio {
namespace {

enum class Place { L, R, C, Lfe, Ls, Rs, Lb, Rb, Cs };

struct Gains {
  float left, right;
};

Gains gainsOf(Place place) {
  const float surround = float(1.0 / std::sqrt(2.0));
  switch (place) {
    case Place::L: return {1.0f, 0.0f};
    case Place::R: return {0.0f, 1.0f};
    case Place::C: return {surround, surround};
    case Place::Lfe: return {0.0f, 0.0f};
    case Place::Ls:
    case Place::Lb: return {surround, 0.0f};
    case Place::Rs:
    case Place::Rb: return {0.0f, surround};
    case Place::Cs: return {0.5f, 0.5f};
  }
  return {0.0f, 0.0f};
}

using P = Place;
// The places of 3 to 8 channels, by count (row 0 is three channels).
constexpr Place kWavOrder[6][kMaxFileChannels] = {
    {P::L, P::R, P::C},
    {P::L, P::R, P::Ls, P::Rs},
    {P::L, P::R, P::C, P::Ls, P::Rs},
    {P::L, P::R, P::C, P::Lfe, P::Ls, P::Rs},
    {P::L, P::R, P::C, P::Lfe, P::Cs, P::Ls, P::Rs},
    {P::L, P::R, P::C, P::Lfe, P::Lb, P::Rb, P::Ls, P::Rs},
};
// Shorter rows are padded with zero, which is Place::L, so entries past a row's channel count must
// not be read.
constexpr Place kVorbisOrder[6][kMaxFileChannels] = {
    {P::L, P::C, P::R},
    {P::L, P::R, P::Ls, P::Rs},
    {P::L, P::C, P::R, P::Ls, P::Rs},
    {P::L, P::C, P::R, P::Ls, P::Rs, P::Lfe},
    {P::L, P::C, P::R, P::Ls, P::Rs, P::Cs, P::Lfe},
    {P::L, P::C, P::R, P::Ls, P::Rs, P::Lb, P::Rb, P::Lfe},
};

}  // namespace

Downmix downmixFor(const SF_INFO& info) {
  Downmix downmix;
  downmix.fileChannels = info.channels;
  // fileChannels stays set here, so mixes() is true for nine channels; callers test soundChannels
  // for 0 first.
  if (info.channels < 1 || info.channels > kMaxFileChannels) return downmix;
  downmix.soundChannels = info.channels == 1 ? 1 : 2;
  if (info.channels <= 2) return downmix;
  const bool ogg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
  const Place* places = (ogg ? kVorbisOrder : kWavOrder)[info.channels - 3];
  for (int c = 0; c < info.channels; ++c) {
    const Gains gains = gainsOf(places[c]);
    downmix.left[c] = gains.left;
    downmix.right[c] = gains.right;
  }
  return downmix;
}

sf_count_t readSoundFrames(SNDFILE* file, const Downmix& downmix, float* out, sf_count_t frames, float* scratch) {
  // One or two channels go straight to out, and scratch is not touched.
  if (!downmix.mixes()) return sf_readf_float(file, out, frames);
  const sf_count_t got = sf_readf_float(file, scratch, frames);
  const int width = downmix.fileChannels;
  for (sf_count_t f = 0; f < got; ++f) {
    const float* in = scratch + f * width;
    float left = 0.0f, right = 0.0f;
    // A 5.1 WAV frame with 0.5 in every channel gives left 0.5 + 0.354 (C) + 0.354 (Ls), about
    // 1.207.
    for (int c = 0; c < width; ++c) {
      left += downmix.left[c] * in[c];
      right += downmix.right[c] * in[c];
    }
    out[2 * f] = left;
    out[2 * f + 1] = right;
  }
  return got;
}

}  // namespace duet::audio
