// Why the stream path copies first. The ring wraps in memory, frames may be
// missing (the decoder fell behind), and a voice that does not loop hears
// silence past the end. Rather than teach the resampling kernels all that,
// each pass copies the few frames it will read (the interpolator's
// neighbours included) into one straight row, silence where there is
// nothing to read, and runs the very kernel a sound decoded whole runs. So
// a stream sounds frame for frame as the same file decoded whole.
//
// Streams play forward only: the mixer holds a voice with a negative
// frequency still and silent (see Mixer::configure), so the step is never
// below 0 here.
#include "mixer/stream_voice_mixer.h"

#include <algorithm>

#include "mixer/kernels/mix_kernels.h"

namespace duet::audio {
namespace {

const StreamRing& ringOfVoice(const MixVoice& voice) { return ringOf(*voice.sound); }

// Copies timeline frames [first, first + count) into `taps`: from the ring
// where they are decoded, silence where the decoder has not reached yet,
// and silence outside the sound for a voice that does not loop.
void gatherTaps(const MixVoice& voice, int64_t first, int count, float* taps) {
  const StreamRing& ring = ringOfVoice(voice);
  const size_t width = size_t(ring.format.channels);
  // `written` first: a length stored before it was published is then seen.
  int64_t to = std::min(first + count, ring.written.load(std::memory_order_acquire));
  int64_t from = std::max(first, ring.released.load(std::memory_order_relaxed));
  if (!voice.looping) {
    from = std::max(from, voice.streamBase);
    if (const uint32_t known = ring.knownLength.load(std::memory_order_acquire); known != 0)
      to = std::min(to, voice.streamBase + int64_t(known));
  }
  std::fill(taps, taps + size_t(count) * width, 0.0f);
  for (int64_t at = from; at < to;) {
    const int64_t slot = at % ring.capacity;
    const int64_t run = std::min(to - at, int64_t(ring.capacity) - slot);
    std::copy_n(ring.storage.data() + size_t(slot) * width, size_t(run) * width, taps + size_t(at - first) * width);
    at += run;
  }
}

// How many of the pass's frames lie before the end of a voice that does not
// loop (a voice decoded whole stops there, and so must this one).
int framesBeforeEnd(const MixVoice& voice, int frames) {
  if (voice.looping) return frames;
  const uint32_t known = ringOfVoice(voice).knownLength.load(std::memory_order_acquire);
  if (known == 0) return frames;  // the end is not in sight yet
  const int64_t end = int64_t(known) << 32;
  if (voice.position >= end) return 0;
  if (voice.step == 0) return frames;
  return int(std::min<int64_t>(frames, (end - voice.position + voice.step - 1) / voice.step));
}

// Brings a looping voice back inside the sound once its length is known,
// moving its timeline base on so the timeline frame stays the same. False
// when a voice that does not loop has passed the end.
bool wrapStreamPosition(MixVoice& voice) {
  const uint32_t known = ringOfVoice(voice).knownLength.load(std::memory_order_acquire);
  if (known == 0) return true;
  const int64_t length = int64_t(known) << 32;
  if (voice.position < length) return true;
  if (!voice.looping) return false;
  const int64_t laps = voice.position / length;
  voice.position -= laps * length;
  voice.streamBase += laps * int64_t(known);
  return true;
}

// Hands the frames behind the voice back to the decoder: all but the
// interpolator's left neighbour.
void releaseBehind(const MixVoice& voice) {
  const StreamRing& ring = ringOfVoice(voice);
  const int64_t keep = (voice.position >> 32) + voice.streamBase - 1;
  if (keep > ring.released.load(std::memory_order_relaxed)) ring.released.store(keep, std::memory_order_release);
}

}  // namespace

bool advanceStream(MixVoice& voice, int frames) {
  voice.position += int64_t(frames) * voice.step;
  const bool inside = wrapStreamPosition(voice);
  releaseBehind(voice);
  return inside;
}

namespace {

// One piece of a pass, into the scratch voice buffers from frame `at` on.
bool resampleStreamPiece(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int at, int frames) {
  const SoundFormat& format = voice.sound->format;
  const bool stereo = format.channels == 2;
  const int64_t index = voice.position >> 32;
  const int64_t fraction = voice.position - (index << 32);
  // Taps from index - 1 to the last frame's index + 2.
  const int count = int(((fraction + int64_t(frames - 1) * voice.step) >> 32) + 4);
  gatherTaps(voice, index + voice.streamBase - 1, count, scratch.streamTaps);

  float* left = scratch.voiceLeft + at;
  float* right = (stereo ? scratch.voiceRight : scratch.voiceLeft) + at;
  const float* row = scratch.streamTaps + format.channels;  // the frame at `index`
  const int sounding = framesBeforeEnd(voice, frames);
  if (stereo)
    kernels.resampleStereo(row, fraction, voice.step, left, right, sounding);
  else
    kernels.resampleMono(row, fraction, voice.step, left, nullptr, sounding);
  std::fill(left + sounding, left + frames, 0.0f);
  if (stereo) std::fill(right + sounding, right + frames, 0.0f);
  return advanceStream(voice, frames);
}

}  // namespace

bool resampleStream(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int frames) {
  bool inside = true;
  for (int done = 0; done < frames; done += kStreamPieceFrames) {
    const int piece = std::min(kStreamPieceFrames, frames - done);
    if (inside) {
      inside = resampleStreamPiece(voice, kernels, scratch, done, piece);
    } else {
      // Past the end of a voice that does not loop: silence to the pass's end.
      std::fill(scratch.voiceLeft + done, scratch.voiceLeft + done + piece, 0.0f);
      if (voice.sound->format.channels == 2)
        std::fill(scratch.voiceRight + done, scratch.voiceRight + done + piece, 0.0f);
    }
  }
  return inside;
}

}  // namespace duet::audio
