// Decoded sound data and the settings record that carries a voice's state
// from the caller's thread to the mixer.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace duet::audio {

// Longest sound we hold: keeps every 32.32 fixed-point position, and a
// position plus a whole chunk of steps, far inside 64 bits.
inline constexpr uint32_t kMaxSoundFrames = 1u << 30;

// A sound decoded whole: interleaved float frames, one or two channels.
// The samples never change after decoding, so the mixer reads them without
// any synchronisation beyond the publication of the voice that uses them.
struct SoundData {
  std::vector<float> samples;
  uint32_t frames = 0;
  int channels = 0;
  int rate = 0;
  // Mixer voices (fade tails included) reading this sound. Written only by
  // the mixer; the caller's thread reads it before freeing the sound.
  mutable std::atomic<int> mixerReaders{0};
};

// Everything the mixer needs to know about one channel's voice. The caller's
// thread keeps the authoritative copy and publishes whole records; the
// mixer always works from the newest record it has received.
struct VoiceProps {
  uint64_t serial = 0;             // which voice; 0 names none
  const SoundData* sound = nullptr;
  float volume = 1.0f;             // finite, not yet clamped
  float pan = 0.0f;                // finite, not yet clamped
  float frequency = 0.0f;          // Hz, finite
  uint32_t seekFrame = 0;          // the start frame, or the last position set
  uint32_t seekSerial = 0;         // bumped by every position change of a live voice
  bool paused = false;
  bool looping = false;
  bool stopped = true;
};

// What the mixer tells the caller's thread about one channel after a block.
struct VoiceReport {
  uint64_t serial = 0;       // the voice the mixer holds in the channel
  uint32_t seekSerial = 0;   // the last position change it has applied
  uint32_t frame = 0;        // the frame it has reached
  bool finished = true;      // no longer sounding: ended, or stopped
};

}  // namespace duet::audio
