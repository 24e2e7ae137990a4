/*
 * Draws engine calls from one seeded generator and tallies how the engine answers. step() picks an
 * action by weight, and the actions meet through two tables: createSound and playSound fill
 * sounds_ and channels_, and the others draw handles from them. Released, stopped and closed
 * handles stay in the tables, so later steps hand them to the engine again. Rendered blocks go
 * through inspectBlock into the same tally. releaseEverything and reopen end a round, in that
 * order, and nothing here locks, so one thread must own the object.
 */
#include "random_caller.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "audio_engine_render.h"
#include "soak_support.h"

namespace duet::soak {
namespace {

// Well under the 24 slots of sounds_, so createSound finds a dead slot for each sound it loads.
constexpr int kLiveSoundsAtMost = 10;
// Also the largest entry of kFrames in render(); block_ holds twice as many floats, 8192, for two
// channels.
constexpr unsigned kBlockFramesAtMost = 4096;

// Takes the result codes as one unbroken range. A code numbered above DUET_ERR_HAS_OUTPUT would
// count as unknown until this bound moves.
bool isKnownResult(FMOD_RESULT result) { return result >= FMOD_OK && result <= DUET_ERR_HAS_OUTPUT; }

// Bits of 5 become 0x8000000000000005. This needs a 64-bit uintptr_t, as a narrower one would drop
// the top bit.
template <typename Handle>
Handle* madeUp(uint64_t bits) {
  // The top bit keeps the value clear of every small number a table index or
  // serial could make.
  return reinterpret_cast<Handle*>(uintptr_t(bits | (uint64_t(1) << 63)));
}

}  // namespace

// The files must not be empty, because pick(0) has no valid range. The system is closed only by
// reopen(); whoever holds this object closes the last one through system().
RandomCaller::RandomCaller(uint64_t seed, std::vector<std::string> files, FMOD_SYSTEM* system, Permissions permissions)
    : random_(seed),
      files_(std::move(files)),
      system_(system),
      permissions_(permissions),
      block_(size_t(kBlockFramesAtMost) * 2) {}

// Error codes are ordinary answers here; only a value outside the known range raises
// unknownResults.
void RandomCaller::checkResult(FMOD_RESULT result) {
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
  // Each of the 16 listed values comes up once in 32 draws, so a NaN of either sign about once in
  // 16.
  if (chance(0.5)) return kWild[pick(int(std::size(kWild)))];
  return std::uniform_real_distribution<float>(-3.0f, 3.0f)(random_);
}

// Null is a possible answer: the slots start out null, and playSound stores null when it passed no
// place for the channel.
FMOD_CHANNEL* RandomCaller::someChannel() { return channels_[size_t(pick(int(channels_.size())))]; }

// Mostly a live sound, so that voices start and sound; now and then any
// slot, a released sound's handle or null among them.
FMOD_SOUND* RandomCaller::someSound() {
  // The scan starts at a random slot and wraps, 22, 23, 0, 1 and so on, so low slots are not
  // favoured. With nothing alive it falls through to the slot drawn first.
  const size_t first = size_t(pick(int(sounds_.size())));
  if (chance(0.8))
    for (size_t i = 0; i < sounds_.size(); ++i)
      if (const SoundSlot& slot = sounds_[(first + i) % sounds_.size()]; slot.alive) return slot.handle;
  return sounds_[first].handle;
}

void RandomCaller::step() {
  // The case labels are weights out of 20: createSound gets 2, touchChannel 4. The last 4 go to
  // render, or without that permission to touchChannel, which then has 8, so no render call is
  // made here beside another thread's.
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
  // The release draws among all 24 slots, so with ten alive it hits a live one 10 times in 24.
  // Until then each create turns into another release.
  if (alive >= kLiveSoundsAtMost) return releaseSound();
  static constexpr FMOD_MODE kModes[] = {
      FMOD_SOFTWARE, FMOD_SOFTWARE | FMOD_CREATESTREAM, FMOD_SOFTWARE | FMOD_LOOP_NORMAL,
      FMOD_LOOP_OFF, FMOD_LOOP_OFF | FMOD_LOOP_NORMAL,  0xFFFFFFFFu};
  FMOD_SOUND* sound = nullptr;
  const std::string& file = files_[size_t(pick(int(files_.size())))];
  const FMOD_RESULT result = FMOD_System_CreateSound(system_, file.c_str(), kModes[pick(6)], nullptr, &sound);
  checkResult(result);
  if (result != FMOD_OK) return;
  ++tally_.soundsLoaded;
  // Overwrites the first dead slot, and with it the stale handle kept there.
  for (SoundSlot& slot : sounds_)
    if (!slot.alive) {
      slot = {sound, true};
      return;
    }
}

// Ignores the alive flag when drawing. The handle stays in its slot afterwards, so a later draw
// can release the same sound twice.
void RandomCaller::releaseSound() {
  SoundSlot& slot = sounds_[size_t(pick(int(sounds_.size())))];
  checkResult(FMOD_Sound_Release(slot.handle));  // also stale ones, and null
  slot.alive = false;
}

void RandomCaller::playSound() {
  // One start in five names a channel from -4 to 35, which on a 32-channel system reaches past
  // both ends.
  const FMOD_CHANNELINDEX index = chance(0.8) ? FMOD_CHANNEL_FREE : pick(40) - 4;
  FMOD_CHANNEL* channel = nullptr;
  const FMOD_RESULT result =
      FMOD_System_PlaySound(system_, index, someSound(), chance(0.2), chance(0.05) ? nullptr : &channel);
  checkResult(result);
  if (result == FMOD_OK) ++tally_.voicesStarted;
  // A ring of 64: the 65th start overwrites slot 0. The slot is written even when the start
  // failed.
  channels_[nextChannelSlot_++ % channels_.size()] = channel;
  // Three starts in ten go without an update, so the next step can meet a voice that no update has
  // followed.
  if (chance(0.7)) checkResult(FMOD_System_Update(system_));
}

void RandomCaller::touchChannel() {
  FMOD_CHANNEL* channel = someChannel();
  switch (pick(6)) {
    case 0: return checkResult(FMOD_Channel_SetVolume(channel, wildFloat()));
    case 1: return checkResult(FMOD_Channel_SetPan(channel, wildFloat()));
    // Scales to the range of sample rates: 2 becomes 96000 Hz, FLT_MAX overflows to infinity and
    // NaN stays NaN.
    case 2: return checkResult(FMOD_Channel_SetFrequency(channel, wildFloat() * 48000.0f));
    // Gives -1, 0 or 1, so a truth value other than 0 and 1 is tried too.
    case 3: return checkResult(FMOD_Channel_SetPaused(channel, pick(3) - 1));
    case 4: {
      static constexpr FMOD_MODE kModes[] = {
          FMOD_LOOP_OFF, FMOD_LOOP_NORMAL, FMOD_LOOP_NORMAL | FMOD_SOFTWARE, 0u, FMOD_LOOP_OFF | FMOD_LOOP_NORMAL,
          0xFFFFFFFFu};
      return checkResult(FMOD_Channel_SetMode(channel, kModes[pick(6)]));
    }
    default: return checkResult(FMOD_Channel_Stop(channel));
  }
}

void RandomCaller::seekChannel() {
  // Several positions sit on the ends of the soak fixtures: 1999 is the last frame of the
  // 2000-frame file, 2000 is one past it, and 4410 and 6000 are the lengths of two others.
  static constexpr unsigned kPositions[] = {0u,    1u,    99u,      1999u,       2000u,
                                            4410u, 6000u, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu};
  static constexpr FMOD_TIMEUNIT kUnits[] = {FMOD_TIMEUNIT_PCM, FMOD_TIMEUNIT_MS, 0u, 7u};
  const unsigned position = chance(0.5) ? kPositions[pick(int(std::size(kPositions)))] : unsigned(pick(7000));
  checkResult(FMOD_Channel_SetPosition(someChannel(), position, kUnits[pick(4)]));
}

// The answers are thrown away; just the result code is judged. One query in ten passes null for
// the place to write to.
void RandomCaller::askChannel() {
  FMOD_CHANNEL* channel = someChannel();
  unsigned position = 0;
  float frequency = 0;
  FMOD_BOOL playing = 0;
  switch (pick(4)) {
    case 0: return checkResult(FMOD_Channel_GetPosition(channel, chance(0.1) ? nullptr : &position, pick(3)));
    case 1: return checkResult(FMOD_Channel_GetFrequency(channel, chance(0.1) ? nullptr : &frequency));
    case 2: return checkResult(FMOD_Channel_IsPlaying(channel, chance(0.1) ? nullptr : &playing));
    default: return checkResult(FMOD_Sound_GetLength(someSound(), chance(0.1) ? nullptr : &position, pick(3)));
  }
}

void RandomCaller::callWithMadeUpHandle() {
  const uint64_t bits = random_();
  FMOD_RESULT result = FMOD_OK;
  unsigned length = 0;
  switch (pick(5)) {
    case 0: result = FMOD_Channel_SetVolume(madeUp<FMOD_CHANNEL>(bits), 0.5f); break;
    case 1: result = FMOD_Channel_Stop(madeUp<FMOD_CHANNEL>(bits)); break;
    case 2: result = FMOD_Sound_GetLength(madeUp<FMOD_SOUND>(bits), &length, FMOD_TIMEUNIT_PCM); break;
    case 3: result = FMOD_System_Update(madeUp<FMOD_SYSTEM>(bits)); break;
    default:
      // After a reopen this uses the system closed last, paired with a sound from the present
      // table. Before that it falls back to a made-up system.
      result = FMOD_System_PlaySound(closedSystem_ ? closedSystem_ : madeUp<FMOD_SYSTEM>(bits), FMOD_CHANNEL_FREE,
                                     someSound(), 0, nullptr);
  }
  checkResult(result);
  if (result == FMOD_OK) ++tally_.madeUpHandlesTaken;
}

void RandomCaller::systemCall() {
  unsigned length = 0;
  int buffers = 0, voices = 0;
  switch (pick(5)) {
    case 0: return checkResult(FMOD_System_GetDSPBufferSize(system_, &length, chance(0.5) ? nullptr : &buffers));
    case 1: return checkResult(FMOD_System_SetDSPBufferSize(system_, unsigned(pick(10000)), pick(20)));
    case 2: return checkResult(DuetAudio_GetSoundingVoices(system_, &voices));
    // Asks for -10 to 1989 channels on a system that openOfflineSystem has already started.
    case 3: return checkResult(FMOD_System_Init(system_, pick(2000) - 10, 0, nullptr));
    default:
      // Reached in 1 of 20 steps, then 1 of 5, then 1 of 50: about one reopen in 5000 steps.
      if (permissions_.reopen && chance(0.02)) {
        static constexpr int kChannels[] = {1, 4, 32, 64};
        static constexpr int kRates[] = {8000, 22050, 44100, 48000};
        return reopen(kChannels[pick(4)], kRates[pick(4)]);
      }
      return checkResult(FMOD_System_Update(system_));
  }
}

void RandomCaller::render() {
  static constexpr unsigned kFrames[] = {0u, 1u, 7u, 64u, 256u, 1000u, 1024u, kBlockFramesAtMost};
  const unsigned frames = kFrames[pick(int(std::size(kFrames)))];
  checkResult(DuetAudio_Render(system_, block_.data(), frames));
  ++tally_.renders;
  // inspectBlock counts samples, not frames: 1000 stereo frames are 2000 samples, and 0 frames
  // pass as an empty block.
  const BlockVerdict verdict = inspectBlock(block_.data(), size_t(frames) * 2);
  if (!verdict.finite || !verdict.bounded) ++tally_.badBlocks;
  // The peak leaves out NaN and infinity, so one bad sample cannot spoil this maximum for the rest
  // of the run.
  tally_.loudest = std::max(tally_.loudest, verdict.peak);
}

void RandomCaller::releaseEverything() {
  for (SoundSlot& slot : sounds_)
    if (slot.alive) {
      checkResult(FMOD_Sound_Release(slot.handle));
      slot.alive = false;
    }
  checkResult(FMOD_System_Update(system_));
  if (permissions_.render) render();
  checkResult(FMOD_System_Update(system_));
}

// Any other thread must have stopped rendering this system first. channels_ is not cleared, so
// later steps also try channels of the closed system.
void RandomCaller::reopen(int channels, int rate) {
  checkResult(FMOD_System_Close(system_));
  closedSystem_ = system_;
  for (SoundSlot& slot : sounds_) slot.alive = false;  // closing released them
  system_ = openOfflineSystem(channels, rate);
  // openOfflineSystem creates and starts the system itself and throws on failure, so its two calls
  // bypass checkResult and are added here.
  tally_.calls += 2;
}

}  // namespace duet::soak
