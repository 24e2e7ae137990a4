#include "api/handle_table.h"

#include <vector>

#include "api/internal_calls.h"

namespace duet::audio {
namespace {

// A handle is as wide as a pointer: 64 bits, or 32 in a browser page
// (wasm32). The indexes keep their widths (a sound's narrower on 32 bits)
// and the serial takes the bits left; a record keeps its whole serial and
// a handle matches it in the bits the handle has.
constexpr int kHandleBits = int(sizeof(void*)) * 8;
static_assert(kHandleBits == 64 || kHandleBits == 32, "handles pack a serial and indexes into a pointer");
// 64 is handled apart because shifting a 64-bit value by its full width is undefined. lowBits(6)
// is 63.
constexpr uint64_t lowBits(int count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

// Layouts of the three kinds of handle, low bits first.
constexpr int kSystemBits = 6;    // system index + 1 (kMaxSystems < 64)
constexpr int kChannelBits = 10;  // channel index (kMaxChannels = 1024)
// Sound index + 1: 16.7 million sounds alive at once, or 4095 with 32-bit
// handles, which leaves their serial 20 bits.
constexpr int kSoundBits = kHandleBits == 64 ? 24 : 12;
// What is left for each serial: 58 bits for a system and 40 for a sound with 64-bit handles, 26
// and 20 with 32-bit ones.
constexpr uint64_t kSystemSerialMask = lowBits(kHandleBits - kSystemBits);
constexpr uint64_t kSoundSerialMask = lowBits(kHandleBits - kSoundBits);
// 64 - 6 - 10 = 48 bits, or 32 - 6 - 10 = 16.
constexpr int kVoiceSerialBits = kHandleBits - kSystemBits - kChannelBits;
// Systems are stored as index + 1, so their count must stay below the field's 64 values. Channels
// are stored as the plain index, so 1024 of them just fill 10 bits, the highest being 1023.
static_assert(kMaxSystems < (1 << kSystemBits) && kMaxChannels <= (1 << kChannelBits));

// The caller's thread only. Narrower than the handle's room only in the
// engine's own tests (narrowVoiceSerials).
uint64_t voiceSerialMask = lowBits(kVoiceSerialBits);

std::atomic<uint64_t> serialCounter{0};

// Written on the caller's thread only; read by the render thread too.
std::atomic<SystemRecord*> systems[kMaxSystems];

// The caller's thread only. Never destroyed: the mixer may still play the
// sounds while statics go at exit() (a host closes its systems from its exit
// sequence, which may run after them), and the close needs the table.
std::vector<std::unique_ptr<SoundRecord>>& soundTable() {
  static auto& table = *new std::vector<std::unique_ptr<SoundRecord>>;
  return table;
}

uintptr_t bitsOf(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

// Relaxed is enough: the count only has to differ from call to call, and no other data is
// published through it. Adding 1 makes the first serial 1, as 0 means free.
uint64_t nextSerial() { return serialCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

uint64_t nextVoiceSerial() {
  // Skips a serial whose kept bits are all zero. With 16 bits, 65536 masks to 0 and is passed
  // over, and 65537 gives 1.
  for (;;)
    if (const uint64_t serial = nextSerial() & voiceSerialMask; serial != 0) return serial;
}

void narrowVoiceSerials(int bits) {
  // A width of 0 or less, or one the handle has no room for, brings back the full width.
  voiceSerialMask = lowBits(bits > 0 && bits < kVoiceSerialBits ? bits : kVoiceSerialBits);
}

// ---- Systems ---------------------------------------------------------------

SystemRecord* createSystemRecord() {
  for (int i = 0; i < kMaxSystems; ++i) {
    SystemRecord* record = systems[i].load(std::memory_order_acquire);
    // An empty slot gets a new record. Its index is set before the release store, which pairs with
    // the acquire load in findSystem, so another thread that sees the record also sees its index.
    if (!record) {
      record = new SystemRecord;
      record->index = i;
      systems[i].store(record, std::memory_order_release);
    } else if (record->state.load() != SystemState::Free) {
      continue;
    }
    // A reused record still has the sizes its last system was given, so the defaults are written
    // again.
    record->bufferLength = 1024;
    record->bufferCount = 2;
    record->engine.store(nullptr);
    record->serial.store(nextSerial());
    // Last, because findSystem refuses a Free record: once it lets this one through, the new
    // serial and the cleared engine are in place.
    record->state.store(SystemState::Created);
    return record;
  }
  return nullptr;
}

// The record itself stays in its slot, since another thread may still hold a pointer to it. The
// engine pointer is dropped, not deleted; the caller must already have taken care of the engine.
void freeSystemRecord(SystemRecord& record) {
  record.state.store(SystemState::Free);
  record.serial.store(0);
  record.engine.store(nullptr);
}

DUET_SYSTEM* systemHandle(const SystemRecord& record) {
  const uint64_t bits = ((record.serial.load() & kSystemSerialMask) << kSystemBits) | uint64_t(record.index + 1);
  return reinterpret_cast<DUET_SYSTEM*>(uintptr_t(bits));
}

DUET_RESULT findSystem(DUET_SYSTEM* handle, SystemRecord** out) {
  const uint64_t bits = bitsOf(handle);
  const int index = int(bits & ((1u << kSystemBits) - 1)) - 1;
  if (index < 0 || index >= kMaxSystems) return DUET_ERR_INVALID_HANDLE;
  SystemRecord* record = systems[index].load(std::memory_order_acquire);
  if (!record || record->state.load() == SystemState::Free) return DUET_ERR_INVALID_HANDLE;
  if ((record->serial.load() & kSystemSerialMask) != (bits >> kSystemBits)) return DUET_ERR_INVALID_HANDLE;
  *out = record;
  return DUET_OK;
}

DUET_RESULT findEngine(DUET_SYSTEM* handle, Engine** engine, SystemRecord** recordOut) {
  SystemRecord* record = nullptr;
  if (DUET_RESULT found = findSystem(handle, &record); found != DUET_OK) return found;
  if (record->state.load() != SystemState::Running) return DUET_ERR_UNINITIALIZED;
  *engine = record->engine.load();
  if (recordOut) *recordOut = record;
  return DUET_OK;
}

// ---- Sounds ----------------------------------------------------------------

SoundRecord* createSoundRecord(SystemRecord& owner, std::unique_ptr<DecodedSound> sample,
                               std::unique_ptr<StreamSource> stream, bool looping) {
  auto& table = soundTable();
  SoundRecord* record = nullptr;
  // Takes the first free record, so the table grows only to the most sounds ever alive at once.
  for (auto& entry : table)
    if (entry->serial == 0) {
      record = entry.get();
      break;
    }
  if (!record) {
    // The index + 1 must fit its field, so the table stops at one entry less than the field's
    // values: with 12 bits, 4095 records are allowed and the next call returns null.
    if (table.size() + 1 >= (size_t(1) << kSoundBits)) return nullptr;
    table.push_back(std::make_unique<SoundRecord>());
    record = table.back().get();
    record->index = table.size() - 1;
  }
  record->serial = nextSerial();
  record->owner = &owner;
  record->sample = std::move(sample);
  record->looping = looping;
  record->stream = std::move(stream);
  return record;
}

std::unique_ptr<DecodedSound> freeSoundRecord(SoundRecord& record) {
  // A serial of 0 makes every handle to this record stale and offers the record to the next
  // createSoundRecord.
  record.serial = 0;
  record.owner = nullptr;
  record.stream.reset();
  return std::move(record.sample);
}

DUET_SOUND* soundHandle(const SoundRecord& record) {
  const uint64_t bits = ((record.serial & kSoundSerialMask) << kSoundBits) | uint64_t(record.index + 1);
  return reinterpret_cast<DUET_SOUND*>(uintptr_t(bits));
}

DUET_RESULT findSound(DUET_SOUND* handle, SoundRecord** out) {
  const uint64_t bits = bitsOf(handle);
  const auto& table = soundTable();
  const size_t slot = size_t(bits & ((uint64_t(1) << kSoundBits) - 1));
  if (slot == 0 || slot > table.size()) return DUET_ERR_INVALID_HANDLE;
  SoundRecord* record = table[slot - 1].get();
  if (record->serial == 0 || (record->serial & kSoundSerialMask) != (bits >> kSoundBits))
    return DUET_ERR_INVALID_HANDLE;
  *out = record;
  return DUET_OK;
}

void freeSoundsOf(const SystemRecord& owner) {
  // The returned sample is dropped and so freed on the spot, which is why this may run only once
  // nothing renders any more.
  for (auto& entry : soundTable())
    if (entry->serial != 0 && entry->owner == &owner) freeSoundRecord(*entry);
}

// The pointers are borrowed from the records and hold only until the sound is released or the
// system closed.
std::vector<StreamSource*> streamsOf(const SystemRecord& owner) {
  std::vector<StreamSource*> streams;
  for (auto& entry : soundTable())
    if (entry->serial != 0 && entry->owner == &owner && entry->stream) streams.push_back(entry->stream.get());
  return streams;
}

// ---- Channels --------------------------------------------------------------

DUET_CHANNEL* channelHandle(const SystemRecord& system, int channel, uint64_t serial) {
  const uint64_t bits = ((serial & voiceSerialMask) << (kSystemBits + kChannelBits)) |
                        (uint64_t(channel) << kSystemBits) | uint64_t(system.index + 1);
  return reinterpret_cast<DUET_CHANNEL*>(uintptr_t(bits));
}

DUET_RESULT decodeChannelHandle(DUET_CHANNEL* handle, ChannelAddress* address) {
  const uint64_t bits = bitsOf(handle);
  const int index = int(bits & ((1u << kSystemBits) - 1)) - 1;
  if (index < 0 || index >= kMaxSystems) return DUET_ERR_INVALID_HANDLE;
  SystemRecord* record = systems[index].load(std::memory_order_acquire);
  if (!record || record->state.load() != SystemState::Running) return DUET_ERR_INVALID_HANDLE;
  address->system = record;
  address->channel = int((bits >> kSystemBits) & ((1u << kChannelBits) - 1));
  address->serial = bits >> (kSystemBits + kChannelBits);
  return DUET_OK;
}

}  // namespace duet::audio
