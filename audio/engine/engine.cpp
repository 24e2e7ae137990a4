#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "decode/stream_source.h"
#include "output/opening_hold.h"
#include "output/playback_blocks.h"

namespace duet::audio {
namespace {

// Silent blocks to wait for after the last fade, so the faded block has
// left SDL's double buffer and the device's own before the device closes.
constexpr uint64_t kDrainBlocks = 3;
// A device that has rendered nothing for this many blocks' time has
// stopped calling back.
constexpr int kStalledBlocks = 4;

}  // namespace

Engine::~Engine() { shutdown(); }

DUET_RESULT Engine::startWithoutDevice(int channels, int outputRate) {
  mixer_ = std::make_unique<Mixer>(channels, outputRate);
  channels_.assign(size_t(channels), Channel{});
  return DUET_OK;
}

DUET_RESULT Engine::startWithDevice(int channels, unsigned blockFrames) {
  startWithoutDevice(channels, kDeviceRate);
  blockFrames_ = blockFrames;
  // The output renders the mixer itself: nothing of the engine is on the
  // audio threads' path.
  output_ = SystemOutput::start(kDeviceRate, blockFrames, Mixer::renderFor, mixer_.get());
  if (!output_) return DUET_ERR_OUTPUT;
  // A page's output may render the voices in a mixer of its own.
  mixer_->relayTo(output_->voiceRelay());
  notePlaybackBlock(blockFrames, +1);
  playbackNoted_ = true;
  return DUET_OK;
}

void Engine::awaitFirstOpening() const {
  setDeviceOpeningHeld(false);
  if (output_) output_->awaitFirstAttempt(std::chrono::seconds(2));
}

// ---- Voices ----------------------------------------------------------------

bool Engine::isLive(int index) {
  const Channel& c = channels_[size_t(index)];
  return c.live() && liveChannel(index, c.serial) != nullptr;
}

Channel* Engine::liveChannel(int index, uint64_t serial) {
  if (index < 0 || size_t(index) >= channels_.size()) return nullptr;
  Channel& c = channels_[size_t(index)];
  if (!c.live() || c.serial != serial) return nullptr;
  if (c.state == PlayState::Playing && mixer_->endedSerial(index) == c.voiceNumber) {
    c.state = PlayState::Stopped;
    return nullptr;
  }
  return &c;
}

// The free channel that has been free the longest, so a stopped voice's
// fade finishes in place. When none is free a voice is stolen: the oldest
// of those that do not loop, as it is the nearest its own end, and a
// loop, which never ends by itself, would be gone for good. A loop is
// stolen only when every voice loops, the oldest again.
int Engine::pickFreeChannel() {
  int free = -1, oneShot = -1, loop = -1;
  for (int i = 0; i < int(channels_.size()); ++i) {
    int& best = !isLive(i) ? free : channels_[size_t(i)].props.looping ? loop : oneShot;
    if (best < 0 || channels_[size_t(i)].voiceNumber < channels_[size_t(best)].voiceNumber) best = i;
  }
  return free >= 0 ? free : oneShot >= 0 ? oneShot : loop;
}

int Engine::play(int channelIndex, const PlayableSound& sound, bool looping, bool paused, uint64_t serial) {
  int index = channelIndex;
  if (channelIndex == DUET_CHANNEL_FREE)
    index = pickFreeChannel();
  else if (channelIndex < 0 || size_t(channelIndex) >= channels_.size())
    return -1;
  if (isLive(index)) stop(index);  // steal: the mixer fades it out

  Channel& c = channels_[size_t(index)];
  c.serial = serial;
  c.voiceNumber = ++starts_;
  c.state = PlayState::Pending;
  c.props = VoiceProps{};
  c.props.serial = c.voiceNumber;
  c.props.sound = &sound;
  c.props.frequency = float(sound.format.rate);
  c.props.looping = looping;
  c.props.paused = paused;
  c.stream = nullptr;
  return index;
}

DUET_RESULT Engine::playStream(int channelIndex, StreamSource& stream, bool looping, bool paused, uint64_t serial,
                               int* index) {
  if (channelIndex != DUET_CHANNEL_FREE && (channelIndex < 0 || size_t(channelIndex) >= channels_.size()))
    return DUET_ERR_INVALID_PARAM;
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].stream == &stream && isLive(i)) stop(i);
  std::unique_ptr<StreamRing> retired;
  const StreamRing* ring = stream.startRing(0, &retired);
  retire(std::move(retired));
  if (!ring) return DUET_ERR_MEMORY;
  *index = play(channelIndex, *ring, looping, paused, serial);
  channels_[size_t(*index)].stream = &stream;
  return DUET_OK;
}

DUET_RESULT Engine::moveVoice(int index, uint32_t frame) {
  Channel& c = channels_[size_t(index)];
  std::unique_ptr<StreamRing> retired;
  if (c.stream) {
    const StreamRing* ring = c.stream->startRing(frame, &retired);
    if (!ring) return DUET_ERR_MEMORY;
    c.props.sound = ring;
  }
  c.props.seekFrame = frame;
  if (c.state != PlayState::Pending) ++c.props.seekSerial;
  changed(index);
  retire(std::move(retired));
  return DUET_OK;
}

uint32_t Engine::voiceLength(int index) const {
  const Channel& c = channels_[size_t(index)];
  return c.stream ? c.stream->length() : c.props.sound->format.frames;
}

void Engine::changed(int index) {
  const Channel& c = channels_[size_t(index)];
  if (c.state != PlayState::Pending) mixer_->post(index, c.props);
}

void Engine::stop(int index) {
  Channel& c = channels_[size_t(index)];
  c.state = PlayState::Stopping;
  c.props.stopping = true;
  mixer_->post(index, c.props);
}

void Engine::stopAll() {
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].live()) stop(i);
}

void Engine::update() {
  for (int i = 0; i < int(channels_.size()); ++i) {
    Channel& c = channels_[size_t(i)];
    if (c.state != PlayState::Pending) continue;
    c.state = PlayState::Playing;
    mixer_->post(i, c.props);
  }
  collectReleased();
  collectOutputs();
}

// ---- The application's own sound ----------------------------------------

// On a system that renders itself, the source going out fades first (over
// the voices' ramp), waiting for the blocks that carry the fade: a few
// block times at most, and not at all once renders stop coming (a frozen
// server). A system rendered by hand has nobody to render the fade.
void Engine::fadeOutSource() {
  if (!source_ || !output_) return;
  using Clock = std::chrono::steady_clock;
  const auto blockTime = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(double(blockFrames_) / double(mixer_->outputRate())));
  source_->fadeOut(mixer_->outputRate() * kFadeMilliseconds / 1000);
  const auto limit = Clock::now() + std::min<Clock::duration>(3 * blockTime + std::chrono::milliseconds(20),
                                                              std::chrono::milliseconds(200));
  uint64_t seen = mixer_->blocksRendered();
  auto progressed = Clock::now();
  while (!source_->faded()) {
    const auto now = Clock::now();
    if (const uint64_t blocks = mixer_->blocksRendered(); blocks != seen) {
      seen = blocks;
      progressed = now;
    }
    if (now >= limit || now - progressed > 2 * blockTime) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

DUET_RESULT Engine::setSource(CallbackSource::Fill fill, void* user, int channels, uint32_t blockFrames, int rate) {
  std::unique_ptr<CallbackSource> next;
  if (fill) try {
      next = std::make_unique<CallbackSource>(fill, user, channels, blockFrames, rate, mixer_->outputRate());
    } catch (const std::bad_alloc&) {
      return DUET_ERR_MEMORY;
    }
  fadeOutSource();
  mixer_->setSource(next.get());
  source_ = std::move(next);
  return DUET_OK;
}

DUET_RESULT Engine::openOutput(AheadOutput::Shape shape, std::shared_ptr<AheadOutput>* opened) {
  collectOutputs();
  shape.outputRate = mixer_->outputRate();
  // The mix takes a device block at a time: less queued than that is a
  // miss every block.
  const double toMix = double(shape.outputRate) / double(shape.rate);
  shape.leadFrames = std::max(uint32_t(std::ceil(double(shape.leadFrames) * toMix)), blockFrames_);
  // A device takes its blocks at a steady pace, which the output follows.
  shape.deviceFrames = output_ ? blockFrames_ : 0;
  std::shared_ptr<AheadOutput> output = AheadOutput::start(shape);
  if (!output) return DUET_ERR_MEMORY;
  {
    std::lock_guard<std::mutex> held(outputsLock_);
    if (!mixer_->addAppSound(&output->queue())) {
      output->close(0);
      return DUET_ERR_MEMORY;
    }
    outputs_.push_back(output);
  }
  *opened = std::move(output);
  return DUET_OK;
}

bool Engine::outputsFaded() {
  std::lock_guard<std::mutex> held(outputsLock_);
  return std::all_of(outputs_.begin(), outputs_.end(),
                     [](const std::shared_ptr<AheadOutput>& output) { return output->queue().faded(); });
}

void Engine::collectOutputs() {
  std::lock_guard<std::mutex> held(outputsLock_);
  std::erase_if(outputs_, [](const std::shared_ptr<AheadOutput>& output) { return output->queue().released(); });
}

// Each output's last call ends, and its sound fades with the voices'.
void Engine::closeOutputs() {
  std::vector<std::shared_ptr<AheadOutput>> open;
  {
    std::lock_guard<std::mutex> held(outputsLock_);
    open = outputs_;
  }
  const int fade = output_ ? mixer_->outputRate() * kFadeMilliseconds / 1000 : 0;
  for (const std::shared_ptr<AheadOutput>& output : open) output->close(fade);
}

// ---- Releasing sounds ------------------------------------------------------

void Engine::releaseSound(std::unique_ptr<PlayableSound> data) {
  if (!data) return;
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].live() && channels_[size_t(i)].props.sound == data.get()) stop(i);
  retire(std::move(data));
}

void Engine::retire(std::unique_ptr<PlayableSound> data) {
  if (!data) return;
  mixer_->retiring(*data);
  // Read after the stops were posted: see collectReleased.
  released_.push_back({std::move(data), mixer_->blocksRendered()});
  collectReleased();
}

// A released sound is freed once no mixer voice reads it and no block can
// start a new one on it. The stops were posted before blockMark was read,
// and the mixer bumps its block count before it next reads its mailboxes
// (all sequentially consistent), so every block that began after the block
// in flight at release time saw the stops. Two more blocks make sure that
// one has finished, and its count of readers is then final but for fades
// running down to zero. A stream's ring waits for its decoder to let go of
// it, too.
void Engine::collectReleased() {
  const uint64_t blocks = mixer_->blocksRendered();
  std::erase_if(released_, [blocks](const Released& r) {
    const bool decoderDone = !isStream(*r.data) || !ringOf(*r.data).decoderHolds.load(std::memory_order_acquire);
    return blocks >= r.blockMark + 2 && r.data->mixerReaders.load(std::memory_order_acquire) == 0 && decoderDone;
  });
}

// ---- Closing ---------------------------------------------------------------

void Engine::shutdown() {
  if (!mixer_) return;
  // A program's own sound still in the mix fades out with the voices, and
  // its callback is called no more once the output has closed.
  if (source_ && output_) source_->fadeOut(mixer_->outputRate() * kFadeMilliseconds / 1000);
  closeOutputs();
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].live()) stop(i);
  if (!output_) {
    setSource(nullptr, nullptr, 0, 0, 0);
    mixer_->dropAppSounds();
    collectOutputs();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kCloseTime;
  if (output_->deviceRenders()) drainFades(deadline);  // on the clock nobody hears them
  output_->close(deadline);
  mixer_->relayTo(nullptr);
  mixer_->setSource(nullptr);  // nothing renders any more
  source_.reset();
  mixer_->dropAppSounds();
  collectOutputs();
  if (playbackNoted_) notePlaybackBlock(blockFrames_, -1);
  playbackNoted_ = false;
}

// Waits, sleeping, until the stop fades have been rendered and then a few
// silent blocks, so the device has played the fades when it closes:
// quitting never clicks. Bounded, and cut short when the device stops
// calling back (a frozen server plays no fade).
void Engine::drainFades(std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  const auto blockTime = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(double(blockFrames_) / double(mixer_->outputRate())));
  const auto limit = std::min(deadline, Clock::now() + std::chrono::milliseconds(100) + 8 * blockTime);
  uint64_t seen = mixer_->blocksRendered();
  auto progressed = Clock::now();
  auto waitFor = [&](auto done) {
    while (!done()) {
      const auto now = Clock::now();
      if (const uint64_t blocks = mixer_->blocksRendered(); blocks != seen) {
        seen = blocks;
        progressed = now;
      }
      if (now >= limit || now - progressed > kStalledBlocks * blockTime) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  };
  // A block that began after the stops is the first that may be silent.
  const uint64_t atStop = mixer_->blocksRendered();
  if (!waitFor(
          [&] { return mixer_->blocksRendered() >= atStop + 2 && mixer_->soundingVoices() == 0 && outputsFaded(); }))
    return;
  const uint64_t silentFrom = mixer_->blocksRendered();
  waitFor([&] { return mixer_->blocksRendered() >= silentFrom + kDrainBlocks; });
}

}  // namespace duet::audio
