/*
 * Turns a seeded random generator into engine calls, one action per step(), and tallies what comes
 * back. Sounds sit in a table and channels in a ring; both keep old handles, so stale and null
 * ones are passed beside live ones. Results go through checkResult() and rendered blocks through
 * inspectBlock() into one tally for the test to judge. All draws share one generator, so adding or
 * reordering a draw changes the whole run that a seed gives.
 */
#include "random_caller.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "audio_engine_render.h"
#include "soak_support.h"

namespace duet::soak {
namespace {

// Must not exceed the 24 slots of sounds_, so that createSound() finds a free one for each sound
// it loads.
constexpr int kLiveSoundsAtMost = 10;
// Also sizes block_, at two samples a frame, so no entry of kFrames in render() may be larger.
constexpr unsigned kBlockFramesAtMost = 4096;

bool isKnownResult(DUET_RESULT result) { return result >= DUET_OK && result <= DUET_ERR_HAS_OUTPUT; }

template <typename Handle>
Handle* madeUp(uint64_t bits) {
  // The top bit keeps the value clear of every small number a table index or
  // serial could make.
  return reinterpret_cast<Handle*>(uintptr_t(bits | (uint64_t(1) << 63)));
}

}  // namespace

// The list of files must not be empty, as pick(0) has no valid range. The system is not closed on
// destruction; since a reopen replaces it, the owner closes the one that system() returns at the
// end.
RandomCaller::RandomCaller(uint64_t seed, std::vector<std::string> files, DUET_SYSTEM* system, Permissions permissions)
    : random_(seed),
      files_(std::move(files)),
      system_(system),
      permissions_(permissions),
      block_(size_t(kBlockFramesAtMost) * 2) {}

void RandomCaller::checkResult(DUET_RESULT result) {
  ++tally_.calls;
  if (!isKnownResult(result)) ++tally_.unknownResults;
}

float RandomCaller::wildFloat() {
  static constexpr float kWild[] = {std::numeric_limits<float>::quiet_NaN(),
                                    -std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    0.0f,
                                    -0.0f,
                                    FLT_MAX,
                                    -FLT_MAX,
                                    FLT_MIN / 4,
                                    1e30f,
                                    -1e30f,
                                    1.0f,
                                    0.5f,
                                    -1.0f,
                                    2.0f,
                                    100.0f};
  // Half the values are the special ones above; the rest, from -3 up to 3, fall both inside and
  // just outside a range such as 0 to 1.
  if (chance(0.5)) return kWild[pick(int(std::size(kWild)))];
  return std::uniform_real_distribution<float>(-3.0f, 3.0f)(random_);
}

DUET_CHANNEL* RandomCaller::someChannel() { return channels_[size_t(pick(int(channels_.size())))]; }

// Mostly a live sound, so that voices start and sound; now and then any
// slot, a released sound's handle or null among them.
DUET_SOUND* RandomCaller::someSound() {
  const size_t first = size_t(pick(int(sounds_.size())));
  // Searches from the drawn slot and wraps: from slot 22 it looks at 22, 23, 0, 1 and so on. With
  // no live sound it falls through to the drawn slot as it is.
  if (chance(0.8))
    for (size_t i = 0; i < sounds_.size(); ++i)
      if (const SoundSlot& slot = sounds_[(first + i) % sounds_.size()]; slot.alive) return slot.handle;
  return sounds_[first].handle;
}

void RandomCaller::step() {
  // The number of cases is the weight out of 20: playing has 3, rendering the 4 values from 16 to
  // 19. Without leave to render, those go to touchChannel(), which then has 8.
  switch (pick(20)) {
    case 0:
    case 1: createSound(); break;
    case 2: releaseSound(); break;
    case 3:
    case 4:
    case 5: playSound(); break;
    case 6:
    case 7:
    case 8:
    case 9: touchChannel(); break;
    case 10:
    case 11: seekChannel(); break;
    case 12:
    case 13: askChannel(); break;
    case 14: callWithMadeUpHandle(); break;
    case 15: systemCall(); break;
    default:
      if (permissions_.render)
        render();
      else
        touchChannel();
  }
}

void RandomCaller::createSound() {
  int alive = 0;
  for (const SoundSlot& slot : sounds_) alive += slot.alive;
  // At the limit a release is tried instead. It draws from all slots, so it may hit a dead one and
  // leave the count at ten.
  if (alive >= kLiveSoundsAtMost) return releaseSound();
  static constexpr DUET_MODE kModes[] = {
      DUET_SOFTWARE, DUET_SOFTWARE | DUET_CREATESTREAM, DUET_SOFTWARE | DUET_LOOP_NORMAL,
      DUET_LOOP_OFF, DUET_LOOP_OFF | DUET_LOOP_NORMAL,  0xFFFFFFFFu};
  DUET_SOUND* sound = nullptr;
  const std::string& file = files_[size_t(pick(int(files_.size())))];
  const DUET_RESULT result = DuetAudio_System_CreateSound(system_, file.c_str(), kModes[pick(6)], nullptr, &sound);
  checkResult(result);
  if (result != DUET_OK) return;
  ++tally_.soundsLoaded;
  for (SoundSlot& slot : sounds_)
    if (!slot.alive) {
      slot = {sound, true};
      return;
    }
}

void RandomCaller::releaseSound() {
  SoundSlot& slot = sounds_[size_t(pick(int(sounds_.size())))];
  checkResult(DuetAudio_Sound_Release(slot.handle));  // also stale ones, and null
  // The handle stays in the slot, so later calls can still pass it on as a stale one.
  slot.alive = false;
}

void RandomCaller::playSound() {
  // The other fifth gives -4 to 35, past both ends of a 32-channel system.
  const DUET_CHANNELINDEX index = chance(0.8) ? DUET_CHANNEL_FREE : pick(40) - 4;
  DUET_CHANNEL* channel = nullptr;
  const DUET_RESULT result =
      DuetAudio_System_PlaySound(system_, index, someSound(), chance(0.2), chance(0.05) ? nullptr : &channel);
  checkResult(result);
  if (result == DUET_OK) ++tally_.voicesStarted;
  // A ring of 64: the 65th play overwrites the first. When no place was passed for the handle, the
  // slot gets null.
  channels_[nextChannelSlot_++ % channels_.size()] = channel;
  if (chance(0.7)) checkResult(DuetAudio_System_Update(system_));
}

void RandomCaller::touchChannel() {
  DUET_CHANNEL* channel = someChannel();
  switch (pick(6)) {
    case 0: return checkResult(DuetAudio_Channel_SetVolume(channel, wildFloat()));
    case 1: return checkResult(DuetAudio_Channel_SetPan(channel, wildFloat()));
    // The plain range gives up to 144000 either way, while FLT_MAX times 48000 overflows to
    // infinity.
    case 2: return checkResult(DuetAudio_Channel_SetFrequency(channel, wildFloat() * 48000.0f));
    case 3: return checkResult(DuetAudio_Channel_SetPaused(channel, pick(3) - 1));
    case 4: {
      static constexpr DUET_MODE kModes[] = {
          DUET_LOOP_OFF, DUET_LOOP_NORMAL, DUET_LOOP_NORMAL | DUET_SOFTWARE, 0u, DUET_LOOP_OFF | DUET_LOOP_NORMAL,
          0xFFFFFFFFu};
      return checkResult(DuetAudio_Channel_SetMode(channel, kModes[pick(6)]));
    }
    default: return checkResult(DuetAudio_Channel_Stop(channel));
  }
}

void RandomCaller::seekChannel() {
  // Chosen around the fixtures' lengths in frames: 1999 is the last frame of the 2000-frame file
  // and 2000 the first beyond it; 4410 and 6000 are the lengths of two others. The plain draw
  // reaches 6999, past the longest.
  static constexpr unsigned kPositions[] = {0u,    1u,    99u,      1999u,       2000u,
                                            4410u, 6000u, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu};
  static constexpr DUET_TIMEUNIT kUnits[] = {DUET_TIMEUNIT_PCM, DUET_TIMEUNIT_MS, 0u, 7u};
  const unsigned position = chance(0.5) ? kPositions[pick(int(std::size(kPositions)))] : unsigned(pick(7000));
  checkResult(DuetAudio_Channel_SetPosition(someChannel(), position, kUnits[pick(4)]));
}

void RandomCaller::askChannel() {
  DUET_CHANNEL* channel = someChannel();
  unsigned position = 0;
  float frequency = 0;
  DUET_BOOL playing = 0;
  switch (pick(4)) {
    case 0: return checkResult(DuetAudio_Channel_GetPosition(channel, chance(0.1) ? nullptr : &position, pick(3)));
    case 1: return checkResult(DuetAudio_Channel_GetFrequency(channel, chance(0.1) ? nullptr : &frequency));
    case 2: return checkResult(DuetAudio_Channel_IsPlaying(channel, chance(0.1) ? nullptr : &playing));
    default: return checkResult(DuetAudio_Sound_GetLength(someSound(), chance(0.1) ? nullptr : &position, pick(3)));
  }
}

void RandomCaller::callWithMadeUpHandle() {
  const uint64_t bits = random_();
  DUET_RESULT result = DUET_OK;
  unsigned length = 0;
  switch (pick(5)) {
    case 0: result = DuetAudio_Channel_SetVolume(madeUp<DUET_CHANNEL>(bits), 0.5f); break;
    case 1: result = DuetAudio_Channel_Stop(madeUp<DUET_CHANNEL>(bits)); break;
    case 2: result = DuetAudio_Sound_GetLength(madeUp<DUET_SOUND>(bits), &length, DUET_TIMEUNIT_PCM); break;
    case 3: result = DuetAudio_System_Update(madeUp<DUET_SYSTEM>(bits)); break;
    default:
      // After a reopen the last closed system is passed instead, a pointer that was once real;
      // DUET_OK for it counts as taken too.
      result = DuetAudio_System_PlaySound(closedSystem_ ? closedSystem_ : madeUp<DUET_SYSTEM>(bits), DUET_CHANNEL_FREE,
                                          someSound(), 0, nullptr);
  }
  checkResult(result);
  if (result == DUET_OK) ++tally_.madeUpHandlesTaken;
}

void RandomCaller::systemCall() {
  unsigned length = 0;
  int buffers = 0, voices = 0;
  switch (pick(5)) {
    case 0: return checkResult(DuetAudio_System_GetDSPBufferSize(system_, &length, chance(0.5) ? nullptr : &buffers));
    case 1: return checkResult(DuetAudio_System_SetDSPBufferSize(system_, unsigned(pick(10000)), pick(20)));
    case 2: return checkResult(DuetAudio_GetSoundingVoices(system_, &voices));
    case 3: return checkResult(DuetAudio_System_Init(system_, pick(2000) - 10, 0, nullptr));
    default:
      // One step in 20 is a system call, one in 5 of those comes here, and one in 50 of those
      // reopens: about once in 5000 steps.
      if (permissions_.reopen && chance(0.02)) {
        static constexpr int kChannels[] = {1, 4, 32, 64};
        static constexpr int kRates[] = {8000, 22050, 44100, 48000};
        return reopen(kChannels[pick(4)], kRates[pick(4)]);
      }
      return checkResult(DuetAudio_System_Update(system_));
  }
}

void RandomCaller::render() {
  static constexpr unsigned kFrames[] = {0u, 1u, 7u, 64u, 256u, 1000u, 1024u, kBlockFramesAtMost};
  const unsigned frames = kFrames[pick(int(std::size(kFrames)))];
  checkResult(DuetAudio_Render(system_, block_.data(), frames));
  ++tally_.renders;
  const BlockVerdict verdict = inspectBlock(block_.data(), size_t(frames) * 2);
  if (!verdict.finite || !verdict.bounded) ++tally_.badBlocks;
  tally_.loudest = std::max(tally_.loudest, verdict.peak);
}

void RandomCaller::releaseEverything() {
  for (SoundSlot& slot : sounds_)
    if (slot.alive) {
      checkResult(DuetAudio_Sound_Release(slot.handle));
      slot.alive = false;
    }
  // The updates on both sides of a block give the engine its turns to finish the releases.
  checkResult(DuetAudio_System_Update(system_));
  if (permissions_.render) render();
  checkResult(DuetAudio_System_Update(system_));
}

void RandomCaller::reopen(int channels, int rate) {
  checkResult(DuetAudio_System_Close(system_));
  // Kept for callWithMadeUpHandle(). The handles in sounds_ and channels_ stay too, and are passed
  // on later as stale ones.
  closedSystem_ = system_;
  for (SoundSlot& slot : sounds_) slot.alive = false;  // closing released them
  system_ = openOfflineSystem(channels, rate);
  // openOfflineSystem() makes two calls, create and init, and throws if either fails, so they are
  // counted here without checkResult().
  tally_.calls += 2;
}

}  // namespace duet::soak
