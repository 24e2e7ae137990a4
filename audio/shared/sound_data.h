// What a voice plays (a sound decoded whole, or a stream's ring), and the
// records that carry a voice's state between the caller's thread and the
// mixer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/sample_buffer.h"

namespace duet::audio {

// Longest sound we hold: keeps every 32.32 fixed-point position, and a
// position plus a whole chunk of steps, far inside 64 bits.
inline constexpr uint32_t kMaxSoundFrames = 1u << 30;

// A sound's shape: its length in frames, one or two channels (a file of
// more is mixed down to two as it is decoded), its rate.
struct SoundFormat {
  uint32_t frames = 0;
  int channels = 0;
  int rate = 0;
};

// What a voice can play: a sound decoded whole (DecodedSound) or a
// stream's ring (StreamRing); `kind` says which. The caller's thread owns
// it and frees it once no mixer voice reads it (Engine::collectReleased).
struct PlayableSound {
  enum class Kind : uint8_t { Decoded, StreamRing };
  const Kind kind;
  // For a ring: the stream's length as known when the ring was made.
  SoundFormat format;
  // Mixer voices (fade tails included) reading this sound. Written only by
  // the mixer; the caller's thread reads it before freeing the sound.
  mutable std::atomic<int> mixerReaders{0};

  virtual ~PlayableSound() = default;
  PlayableSound(const PlayableSound&) = delete;
  PlayableSound& operator=(const PlayableSound&) = delete;

 protected:
  PlayableSound(Kind k, const SoundFormat& f) : kind(k), format(f) {}
};

// A sound decoded whole: interleaved float frames. They never change after
// decoding, so the mixer reads them without any synchronisation beyond the
// publication of the voice that uses them.
struct DecodedSound final : PlayableSound {
  DecodedSound(SampleBuffer decoded, const SoundFormat& f)
      : PlayableSound(Kind::Decoded, f), samples(std::move(decoded)) {}
  const SampleBuffer samples;
};

// The window of a streamed sound that its decoder thread fills ahead of
// one voice. It has a timeline of its own: timeline frame 1 is file frame
// `startFrame`, timeline frame 0 the frame before it (the interpolator's
// left neighbour: for a start at 0, the file's last frame, so a looping
// voice's first lap is right too), and the decoder reads on from there,
// through the file's end straight on to its frame 0 again, whether the
// voice loops or not (the mixer silences what lies past the end of a voice
// that does not loop).
// So a wrap costs the mixer nothing: the frames after the loop point are
// simply the next ones on the timeline, and the interpolator's neighbours
// across it are the real ones.
//
// One producer (the decoder thread) and one consumer (the voice, or the
// fade tail it leaves): the decoder writes timeline frames
// [written, released + capacity) and then publishes `written`; the mixer
// reads [released, written) and then publishes `released`. Each ring is
// made for one start (a play or a seek), never restarted: a seek makes a
// new ring, so a fade tail can still read the old place from the old one.
struct StreamRing final : PlayableSound {
  StreamRing(uint64_t id, uint32_t capacityFrames, uint32_t start, const SoundFormat& f)
      : PlayableSound(Kind::StreamRing, f),
        storage(size_t(capacityFrames) * size_t(f.channels), 0.0f),
        serial(id),
        capacity(capacityFrames),
        startFrame(start) {}

  // The ring's frames, interleaved: timeline frame t at slot t % capacity.
  // The decoder writes them; the mixer reads those published by `written`.
  std::vector<float> storage;
  const uint64_t serial;      // tells the decoder one ring from the next
  const uint32_t capacity;    // frames
  const uint32_t startFrame;  // the file frame at timeline frame 1
  // The exchange itself: the decoder writes `written`, the mixer
  // `released` (mutable: the mixer holds the ring, as every sound it plays,
  // const).
  std::atomic<int64_t> written{0};
  mutable std::atomic<int64_t> released{0};
  // Timeline frame = file frame + streamBase for the first lap.
  int64_t firstStreamBase() const { return 1 - int64_t(startFrame); }
  // The file's length in frames, 0 until the decoder has met its end
  // (stored before any frame past the end is published).
  std::atomic<uint32_t> knownLength{0};
  // The decoder is writing into this ring now: set and cleared by the
  // decoder thread only, so a ring handed back by a seek is freed once the
  // decoder has let go of it too.
  std::atomic<bool> decoderHolds{false};
};

inline bool isStream(const PlayableSound& sound) { return sound.kind == PlayableSound::Kind::StreamRing; }
inline const DecodedSound& decodedOf(const PlayableSound& sound) { return static_cast<const DecodedSound&>(sound); }
inline const StreamRing& ringOf(const PlayableSound& sound) { return static_cast<const StreamRing&>(sound); }

// The frames a voice of the sound can reach: for a stream, its true length
// once the decoder has met the end, else the length it was made with.
// Any thread.
inline uint32_t playableFrames(const PlayableSound& sound) {
  if (isStream(sound))
    if (const uint32_t known = ringOf(sound).knownLength.load(std::memory_order_acquire); known != 0) return known;
  return sound.format.frames;
}

// Where a voice is in its life. The caller's thread keeps one for each
// channel (Channel::state) and the mixer one for each of its voices
// (MixVoice::state); the caller's goes to the mixer with the settings, the
// mixer's comes back in its reports.
//   Pending:  started by a play, not yet handed to the mixer (an update
//             does that). Caller's side only.
//   Playing:  sounding, or at rest while paused (pause is a setting).
//   Stopping: stopped or stolen: fading out, then Stopped (the mixer's
//             side; the caller's stays Stopping). Its handle is dead from
//             here on.
//   Stopped:  ended, faded out, or never started.
enum class PlayState : uint8_t { Pending, Playing, Stopping, Stopped };

// Everything the mixer needs to know about one channel's voice. The caller's
// thread keeps the authoritative copy and publishes whole records; the
// mixer always works from the newest record it has received.
struct VoiceProps {
  // Which voice: the engine's number for it, never that of another voice
  // of the system, as a new voice in the channel is told from the old by
  // this alone (a handle's serial, which can come back with 32-bit
  // handles, is not it). 0 names none.
  uint64_t serial = 0;
  const PlayableSound* sound = nullptr;
  float volume = 1.0f;      // finite, not yet clamped
  float pan = 0.0f;         // finite, not yet clamped
  float frequency = 0.0f;   // Hz, finite
  uint32_t seekFrame = 0;   // the start frame, or the last position set
  uint32_t seekSerial = 0;  // bumped by every position change of a live voice
  bool paused = false;
  bool looping = false;
  bool stopping = false;  // stopped or stolen: the mixer fades it out
};

// What the mixer tells the caller's thread about one channel after a block.
struct VoiceReport {
  uint64_t serial = 0;                   // the voice the mixer holds in the channel
  uint32_t seekSerial = 0;               // the last position change it has applied
  uint32_t frame = 0;                    // the frame it has reached
  PlayState state = PlayState::Stopped;  // the mixer's: Stopped once it no longer sounds
};

}  // namespace duet::audio
