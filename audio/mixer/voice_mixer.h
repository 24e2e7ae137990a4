// One voice as the mixer runs it: resampling its sound and adding it,
// ramped, into the block. Audio thread only: nothing here locks,
// allocates or prints.
#pragma once

#include <cstdint>

#include "shared/sound_data.h"

namespace duet::audio {

struct MixKernels;

// Positions and steps are 32.32 fixed point in frames of the sound, so a
// pitch is exact to 2^-32 of a frame per output frame and never drifts.
inline constexpr int64_t kFixedOne = int64_t(1) << 32;

// The most frames one mix pass works on; the scratch buffers' size. A
// voice is resampled a pass at a time, so what a voice costs once a call
// (finding its run, the kernel's set-up) is paid once a block of up to
// this many frames; the block's accumulators (2 x 4 KB) stay in the
// fastest cache.
inline constexpr int kChunkFrames = 1024;

// The mixer's limit on frequency / output rate, either way.
inline constexpr int kMaxRateRatio = 64;

// A stream is resampled in pieces of at most this many frames: what one
// piece reads at the fastest rate (kMaxStreamTaps frames, with the
// interpolator's neighbours on both sides) must fit in the ring its
// decoder fills, 0.4 s of the sound ahead.
inline constexpr int kStreamPieceFrames = 256;
inline constexpr int kMaxStreamTaps = kStreamPieceFrames * kMaxRateRatio + 4;

struct MixVoice {
  const PlayableSound* sound = nullptr;  // isStream: a ring, else decoded whole
  int64_t position = 0;                  // 32.32
  int64_t step = 0;                      // 32.32 per output frame, negative backwards
  float gain[2] = {0, 0};                // current left and right gain
  float target[2] = {0, 0};              // where the ramp is heading
  float delta[2] = {0, 0};               // per frame while ramping
  int rampLeft = 0;                      // frames of ramp still to go
  // Playing or Stopping while it holds a sound (Stopping: fading out, then
  // Stopped); never Pending.
  PlayState state = PlayState::Stopped;
  bool looping = false;
  bool paused = false;  // holds its position once faded out
  // Which of its channel's voices this is (a fade tail keeps its own).
  uint64_t serial = 0;
  uint32_t seekSerial = 0;
  // Stream voices only: the timeline frame of the current lap's file frame
  // 0 (timeline frame = file frame + streamBase); it grows by the length at
  // every wrap, so the timeline runs on unbroken across loop points.
  int64_t streamBase = 0;
};

// Scratch space for one mix pass: the voice's resampled frames and the
// block's stereo accumulator (and, for a stream, the frames it reads).
struct MixScratch {
  alignas(64) float voiceLeft[kChunkFrames];
  alignas(64) float voiceRight[kChunkFrames];
  alignas(64) float mixLeft[kChunkFrames];
  alignas(64) float mixRight[kChunkFrames];
  // Mono voices at the centre (the same gain on both sides, as a voice at
  // pan 0 has) are summed here once, and the sum added into both sides at
  // the pass's end (Mixer::mixChunk): one product and sum a frame for them
  // instead of two.
  alignas(64) float mixCentre[kChunkFrames];
  // The limiter's output for the pass, while a switch of the limiter
  // crossfades between it and the sum.
  alignas(64) float limitedLeft[kChunkFrames];
  alignas(64) float limitedRight[kChunkFrames];
  // A stream voice's frames for one pass, copied out of its ring.
  alignas(64) float streamTaps[kMaxStreamTaps * 2];
  // The pass's length, and whether a voice has added into the sides yet:
  // they are cleared before the first does (useSides), not at the pass's
  // start, since a pass of voices all at the centre never uses them (the
  // centre is cleared at the start).
  int passFrames = 0;
  bool sidesInUse = false;
};

// Before a voice adds into the sides of the block (mixLeft, mixRight).
void useSides(const MixKernels& kernels, MixScratch& scratch);

// Holds a sound, and may sound: Playing or Stopping.
inline bool holdsSound(const MixVoice& voice) { return voice.state != PlayState::Stopped; }

// Heads the gains for the given targets over rampFrames frames, from
// wherever they are now (also from the middle of another ramp).
void rampTo(MixVoice& voice, float left, float right, int rampFrames);

// Sets the gains to the targets at once.
void jumpTo(MixVoice& voice, float left, float right);

// True when the voice makes no sound and is not heading for any.
bool isSilent(const MixVoice& voice);

// Adds `frames` frames (at most kChunkFrames) of the voice into the
// scratch accumulator, through the given kernel table. Returns false once
// the voice is over: it ran off its sound's end (not looping), or its stop
// fade reached zero.
bool mixVoice(MixVoice& voice, const MixKernels& kernels, MixScratch& scratch, int frames);

}  // namespace duet::audio
