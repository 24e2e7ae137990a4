// The tables behind the handles. A handle is a number, never a pointer
// we follow: a table index and the serial of the object it was made for.
// Serials come from one counter and are never reused, so a stale handle
// can only ever miss, never hit whatever took its place; a handle keeps
// only as many of a serial's bits as it has room for, which with 32-bit
// handles lets a serial come back (see audio_engine.h).
//
// System records are allocated once and kept in a static table for the
// process's life: Close frees everything heavy a system holds and the next
// Create reuses the record, so create/close cycles hold no more than the
// most systems alive at once, and nothing becomes unreachable.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_engine.h"
#include "shared/sound_data.h"
#include "decode/stream_source.h"

namespace duet::audio {

class Engine;

inline constexpr int kMaxSystems = 32;
inline constexpr int kMaxChannels = 1024;

enum class SystemState : int { Free, Created, Running };

struct SystemRecord {
  int index = 0;
  // Atomics because the render thread looks a system up by handle too.
  std::atomic<uint64_t> serial{0};
  std::atomic<SystemState> state{SystemState::Free};
  std::atomic<Engine*> engine{nullptr};
  unsigned bufferLength = 1024;
  int bufferCount = 2;
};

struct SoundRecord {
  size_t index = 0;
  uint64_t serial = 0;  // 0 while the record is free
  SystemRecord* owner = nullptr;
  std::unique_ptr<DecodedSound> sample;  // null for a stream
  bool looping = false;                  // the loop mode new voices start with
  // A streamed sound's decoder (Engine::playStream gives it one voice).
  std::unique_ptr<StreamSource> stream;
};

// All of these run on the caller's thread, except findSystem, which the
// render thread uses too.
uint64_t nextSerial();
// A voice's serial: as many bits as a channel handle carries, never 0.
// With 32-bit handles (16 bits) it may equal that of any earlier voice,
// even the one before it in its channel: the engine tells voices apart by
// a number of its own.
uint64_t nextVoiceSerial();

SystemRecord* createSystemRecord();
void freeSystemRecord(SystemRecord& record);
DUET_SYSTEM* systemHandle(const SystemRecord& record);
DUET_RESULT findSystem(DUET_SYSTEM* handle, SystemRecord** record);
// A system that has been initialised: its engine. Never waits: the mixer
// exists from the start, whatever the device is doing.
DUET_RESULT findEngine(DUET_SYSTEM* handle, Engine** engine, SystemRecord** record = nullptr);

SoundRecord* createSoundRecord(SystemRecord& owner, std::unique_ptr<DecodedSound> sample,
                               std::unique_ptr<StreamSource> stream, bool looping);
// Forgets the record (joining a stream's decoder); hands back the decoded
// sound, which the caller frees when the mixer can no longer read it.
std::unique_ptr<DecodedSound> freeSoundRecord(SoundRecord& record);
DUET_SOUND* soundHandle(const SoundRecord& record);
DUET_RESULT findSound(DUET_SOUND* handle, SoundRecord** record);
// Frees the records (and data) of every sound the system owns.
void freeSoundsOf(const SystemRecord& owner);
// The streams of every sound the system owns.
std::vector<StreamSource*> streamsOf(const SystemRecord& owner);

// A channel handle: system index, channel index, voice serial.
DUET_CHANNEL* channelHandle(const SystemRecord& system, int channel, uint64_t serial);
struct ChannelAddress {
  SystemRecord* system;
  int channel;
  uint64_t serial;
};
DUET_RESULT decodeChannelHandle(DUET_CHANNEL* handle, ChannelAddress* address);

}  // namespace duet::audio
