// Resampling and gain staging of one voice, through the mixer's kernel
// table (kernels/mix_kernels.h). The resampler's interior runs go to the
// table's kernels, plain loops over arrays with no calls and no branches on
// the sample path; only the few frames at an edge of the sound (its ends, a
// loop point) take the slow path with its checks. A sound decoded whole at
// steady gains, the common case, is added into the block as it is
// resampled, and so is a mono one whose gains ramp; otherwise (streams,
// stereo ramps) the frames go through scratch to the table's gain stage.
#include "mixer/voice_mixer.h"

#include <algorithm>

#include "mixer/cubic.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/resample_loop.h"
#include "mixer/stream_voice_mixer.h"

namespace duet::audio {
namespace {

// How many frames from `position` on can be interpolated without reaching
// past either end of the sound (each needs frames idx-1 .. idx+2).
int interiorRun(int64_t position, int64_t step, int64_t frames, int wanted) {
  const int64_t index = position >> 32;
  if (index < 1 || index > frames - 3) return 0;
  int64_t run = wanted;
  if (step > 0) {
    const int64_t last = ((frames - 2) << 32) - 1;
    run = (last - position) / step + 1;
  } else if (step < 0) {
    run = (position - kFixedOne) / -step + 1;
  }
  return int(std::min<int64_t>(run, wanted));
}

// A frame near an edge: a looping voice reads across the loop point, one
// that does not loop reads silence beyond its sound.
float edgeSample(const DecodedSound& sound, int64_t index, int channel, bool looping) {
  const int64_t frames = sound.format.frames;
  if (looping) {
    index %= frames;
    if (index < 0) index += frames;
  } else if (index < 0 || index >= frames) {
    return 0.0f;
  }
  return sound.samples[size_t(index) * size_t(sound.format.channels) + size_t(channel)];
}

float resampleEdge(const MixKernels& kernels, const MixVoice& voice, int channel) {
  const int64_t index = voice.position >> 32;
  const float t = fractionOf(voice.position);
  const DecodedSound& s = decodedOf(*voice.sound);
  return kernels.interpolateFrame(
      edgeSample(s, index - 1, channel, voice.looping), edgeSample(s, index, channel, voice.looping),
      edgeSample(s, index + 1, channel, voice.looping), edgeSample(s, index + 2, channel, voice.looping), t);
}

// Brings a looping voice's position back inside its sound; false when a
// voice that does not loop has run off either end.
bool wrapPosition(MixVoice& voice) {
  const int64_t length = int64_t(voice.sound->format.frames) << 32;
  if (voice.position >= 0 && voice.position < length) return true;
  if (!voice.looping) return false;
  voice.position %= length;
  if (voice.position < 0) voice.position += length;
  return true;
}

// Where resampling puts a voice's frames: the scratch voice buffers, for
// the gain stage to add in a second pass.
struct IntoScratch {
  const MixKernels& kernels;
  float* left;
  float* right;  // for a mono sound, left
  bool stereo;
  void run(const DecodedSound& sound, int64_t position, int64_t step, int at, int frames) const {
    if (stereo)
      kernels.resampleStereo(sound.samples.data(), position, step, left + at, right + at, frames);
    else
      kernels.resampleMono(sound.samples.data(), position, step, left + at, nullptr, frames);
  }
  void edge(const MixVoice& voice, int at) const {
    left[at] = resampleEdge(kernels, voice, 0);
    if (stereo) right[at] = resampleEdge(kernels, voice, 1);
  }
  void silence(int from, int to) const {
    std::fill(left + from, left + to, 0.0f);
    if (stereo) std::fill(right + from, right + to, 0.0f);
  }
};

// Or, for a voice at steady gains, straight into the block's accumulator,
// each frame as the gain stage would add it (addSteadyMono,
// addSteadyStereo), so the mix is the same to the bit and the frames are
// stored once.
struct IntoBlockAtSteadyGains {
  const MixKernels& kernels;
  float* mixLeft;
  float* mixRight;
  float* mixCentre;
  float gainLeft, gainRight;
  bool stereo;
  // A mono voice with the same gain on both sides goes into the centre.
  bool centre() const { return !stereo && gainLeft == gainRight; }
  void run(const DecodedSound& sound, int64_t position, int64_t step, int at, int frames) const {
    const float* data = sound.samples.data();
    if (centre())
      kernels.resampleAddCentre(data, position, step, gainLeft, mixCentre + at, frames);
    else
      (stereo ? kernels.resampleAddStereo : kernels.resampleAddMono)(data, position, step, gainLeft, gainRight,
                                                                     mixLeft + at, mixRight + at, frames);
  }
  void edge(const MixVoice& voice, int at) const {
    if (stereo)
      kernels.addGainedStereoFrame(resampleEdge(kernels, voice, 0), resampleEdge(kernels, voice, 1), gainLeft,
                                   gainRight, mixLeft + at, mixRight + at);
    else if (centre())
      kernels.addGainedSample(resampleEdge(kernels, voice, 0), gainLeft, mixCentre + at);
    else
      kernels.addGainedFrame(resampleEdge(kernels, voice, 0), gainLeft, gainRight, mixLeft + at, mixRight + at);
  }
  // Silence is added too: adding a zero turns a -0 sum into +0, as the
  // gain stage's pass over the silent frames does.
  void silence(int from, int to) const {
    for (int i = from; i < to; ++i) {
      if (centre())
        kernels.addGainedSample(0.0f, gainLeft, mixCentre + i);
      else
        kernels.addGainedFrame(0.0f, gainLeft, gainRight, mixLeft + i, mixRight + i);
    }
  }
};

// Or, for a mono voice whose gains ramp through the whole pass, straight
// into both sides at the ramping gains, each frame as the gain stage's
// addRamped would add it from scratch (frame `at` of the pass is the
// ramp's frame at + 1), so the mix is the same to the bit.
struct IntoBlockRamped {
  const MixKernels& kernels;
  float* mixLeft;
  float* mixRight;
  float gainLeft, deltaLeft, gainRight, deltaRight;
  void run(const DecodedSound& sound, int64_t position, int64_t step, int at, int frames) const {
    kernels.resampleAddRamped(sound.samples.data(), position, step,
                              RampedGains{gainLeft, deltaLeft, gainRight, deltaRight, at}, mixLeft + at, mixRight + at,
                              frames);
  }
  void add(float y, int at) const {
    addRampedTo(y, gainLeft, deltaLeft, at + 1, mixLeft + at);
    addRampedTo(y, gainRight, deltaRight, at + 1, mixRight + at);
  }
  void edge(const MixVoice& voice, int at) const { add(resampleEdge(kernels, voice, 0), at); }
  // Silence is added too, as the gain stage adds scratch's zeros.
  void silence(int from, int to) const {
    for (int i = from; i < to; ++i) add(0.0f, i);
  }
};

// Resamples `frames` frames into `out` (the rest silent once the sound has
// run out). False when it ran out.
template <class Out>
bool resample(MixVoice& voice, int frames, const Out& out) {
  const DecodedSound& sound = decodedOf(*voice.sound);
  int done = 0;
  bool inside = true;
  while (done < frames) {
    if (!(inside = wrapPosition(voice))) break;
    const int run = interiorRun(voice.position, voice.step, sound.format.frames, frames - done);
    if (run > 0) {
      out.run(sound, voice.position, voice.step, done, run);
      voice.position += int64_t(run) * voice.step;
      done += run;
    } else {
      out.edge(voice, done);
      voice.position += voice.step;
      ++done;
    }
  }
  if (inside) inside = wrapPosition(voice);
  out.silence(done, frames);
  return inside;
}

bool resampleIntoScratch(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int frames) {
  const bool stereo = voice.sound->format.channels == 2;
  return resample(voice, frames,
                  IntoScratch{kernels, scratch.voiceLeft, stereo ? scratch.voiceRight : scratch.voiceLeft, stereo});
}

// The gains after `ramped` frames of their ramp.
void advanceRamp(MixVoice& voice, int ramped) {
  voice.rampLeft -= ramped;
  if (voice.rampLeft == 0) {
    voice.gain[0] = voice.target[0];
    voice.gain[1] = voice.target[1];
  } else {
    voice.gain[0] += float(ramped) * voice.delta[0];
    voice.gain[1] += float(ramped) * voice.delta[1];
  }
}

// Adds the resampled frames into the accumulator from frame `at` on,
// ramping the gains.
void addWithGains(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int at, int frames) {
  const float* inRight = voice.sound->format.channels == 2 ? scratch.voiceRight : scratch.voiceLeft;
  float* mixLeft = scratch.mixLeft + at;
  float* mixRight = scratch.mixRight + at;
  const int ramped = std::min(frames, voice.rampLeft);
  if (ramped > 0) {
    kernels.addRamped(scratch.voiceLeft, mixLeft, ramped, voice.gain[0], voice.delta[0]);
    kernels.addRamped(inRight, mixRight, ramped, voice.gain[1], voice.delta[1]);
    advanceRamp(voice, ramped);
  }
  const int steady = frames - ramped;
  if (steady == 0) return;
  if (voice.sound->format.channels == 2) {
    kernels.addSteadyStereo(scratch.voiceLeft + ramped, inRight + ramped, mixLeft + ramped, mixRight + ramped, steady,
                            voice.gain[0], voice.gain[1]);
  } else {
    if (voice.gain[0] == voice.gain[1])
      kernels.addSteadyCentre(scratch.voiceLeft + ramped, scratch.mixCentre + at + ramped, steady, voice.gain[0]);
    else
      kernels.addSteadyMono(scratch.voiceLeft + ramped, mixLeft + ramped, mixRight + ramped, steady, voice.gain[0],
                            voice.gain[1]);
  }
}

}  // namespace

void rampTo(MixVoice& voice, float left, float right, int rampFrames) {
  if (voice.target[0] == left && voice.target[1] == right) return;
  voice.target[0] = left;
  voice.target[1] = right;
  voice.rampLeft = rampFrames;
  voice.delta[0] = (left - voice.gain[0]) / float(rampFrames);
  voice.delta[1] = (right - voice.gain[1]) / float(rampFrames);
}

void jumpTo(MixVoice& voice, float left, float right) {
  voice.gain[0] = voice.target[0] = left;
  voice.gain[1] = voice.target[1] = right;
  voice.rampLeft = 0;
}

void useSides(const MixKernels& kernels, MixScratch& scratch) {
  if (scratch.sidesInUse) return;
  kernels.clearBlock(scratch.mixLeft, scratch.passFrames);
  kernels.clearBlock(scratch.mixRight, scratch.passFrames);
  scratch.sidesInUse = true;
}

bool isSilent(const MixVoice& voice) { return voice.rampLeft == 0 && voice.gain[0] == 0.0f && voice.gain[1] == 0.0f; }

namespace {

// mixVoice for the frames from `at` on.
bool mixFrom(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int at, int frames) {
  if (isSilent(voice)) {
    if (voice.state == PlayState::Stopping) return false;
    if (voice.paused) return true;  // held where the pause fade ended
    // Silent but playing (volume 0): it keeps time without being mixed.
    if (isStream(*voice.sound)) return advanceStream(voice, frames);
    voice.position += int64_t(frames) * voice.step;
    return wrapPosition(voice);
  }
  bool inside;
  const bool stereo = voice.sound->format.channels == 2;
  // What goes to the centre alone: a mono voice at steady and equal gains.
  if (stereo || voice.rampLeft > 0 || voice.gain[0] != voice.gain[1]) useSides(kernels, scratch);
  if (!isStream(*voice.sound) && voice.rampLeft == 0) {
    // Most of the time: a whole sound at gains that hold still.
    inside = resample(voice, frames,
                      IntoBlockAtSteadyGains{kernels, scratch.mixLeft + at, scratch.mixRight + at,
                                             scratch.mixCentre + at, voice.gain[0], voice.gain[1], stereo});
  } else if (voice.rampLeft > 0 && voice.rampLeft < frames) {
    // A gain change that ends within the pass: its ramp through the gain
    // stage, the rest as the voice then stands (a whole sound straight
    // into the block; held, or kept in time silently). Where a run is split
    // changes no frame, and the gain stage adds steady frames as the
    // kernels do, so a stream and the same sound decoded whole still agree.
    const int ramped = voice.rampLeft;
    return mixFrom(voice, kernels, scratch, at, ramped) &&
           mixFrom(voice, kernels, scratch, at + ramped, frames - ramped);
  } else if (!isStream(*voice.sound) && !stereo) {
    // A mono sound whose gains ramp through the pass.
    inside = resample(voice, frames,
                      IntoBlockRamped{kernels, scratch.mixLeft + at, scratch.mixRight + at, voice.gain[0],
                                      voice.delta[0], voice.gain[1], voice.delta[1]});
    advanceRamp(voice, frames);
  } else {
    inside = isStream(*voice.sound) ? resampleStream(voice, kernels, scratch, frames)
                                    : resampleIntoScratch(voice, kernels, scratch, frames);
    addWithGains(voice, kernels, scratch, at, frames);
  }
  return inside && !(voice.state == PlayState::Stopping && isSilent(voice));
}

}  // namespace

bool mixVoice(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int frames) {
  return mixFrom(voice, kernels, scratch, 0, frames);
}

}  // namespace duet::audio
