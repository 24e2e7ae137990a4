#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "io/stream_source.h"

namespace duet::audio {
namespace {

// Silent blocks to wait for after the last fade, so the faded block has
// left SDL's double buffer and the device's own before the device closes.
constexpr uint64_t kDrainBlocks = 3;

}  // namespace

Engine::~Engine() { shutdown(); }

FMOD_RESULT Engine::startWithoutDevice(int channels, int outputRate) {
  mixer_ = std::make_unique<Mixer>(channels, outputRate);
  channels_.assign(size_t(channels), Channel{});
  return FMOD_OK;
}

void Engine::startWithDevice(int channels, unsigned blockFrames) {
  // The device opens paused, so the mixer can be made at its rate before
  // the first callback.
  auto start = [this, channels, blockFrames] {
    if (device_.open(blockFrames, renderOnDevice, this)) {
      startWithoutDevice(channels, device_.rate());
      device_.start();
    } else {
      startResult_ = DUET_ERR_OUTPUT;
    }
    startDone_.store(true, std::memory_order_release);
  };
  startDone_.store(false, std::memory_order_relaxed);
  try {
    starter_ = std::thread([start] {
      start();
      OutputDevice::forgetCallingThread();
    });
  } catch (const std::system_error&) {
    start();  // no thread to spare: start here, the slow way
  }
}

FMOD_RESULT Engine::awaitStart() {
  std::lock_guard<std::mutex> lock(startLock_);
  if (starter_.joinable()) starter_.join();
  return startResult_;
}

void Engine::renderOnDevice(void* engine, float* out, uint32_t frames) {
  static_cast<Engine*>(engine)->mixer_->render(out, frames);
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
  if (c.state == PlayState::Playing) {
    const VoiceReport report = mixer_->report(index);
    if (report.serial == serial && report.state == PlayState::Stopped) {
      c.state = PlayState::Stopped;
      return nullptr;
    }
  }
  return &c;
}

// The free channel that has been free the longest, so a stopped voice's
// fade finishes in place; when none is free, the oldest voice's channel.
int Engine::pickFreeChannel() {
  int best = -1;
  for (int i = 0; i < int(channels_.size()); ++i)
    if (!isLive(i) && (best < 0 || channels_[size_t(i)].startedAt < channels_[size_t(best)].startedAt)) best = i;
  if (best >= 0) return best;
  auto oldest = std::min_element(channels_.begin(), channels_.end(),
                                 [](const Channel& a, const Channel& b) { return a.startedAt < b.startedAt; });
  return int(oldest - channels_.begin());
}

int Engine::play(int channelIndex, const PlayableSound& sound, bool looping, bool paused, uint64_t serial) {
  int index = channelIndex;
  if (channelIndex == FMOD_CHANNEL_FREE)
    index = pickFreeChannel();
  else if (channelIndex < 0 || size_t(channelIndex) >= channels_.size())
    return -1;
  if (isLive(index)) stop(index);  // steal: the mixer fades it out

  Channel& c = channels_[size_t(index)];
  c.serial = serial;
  c.startedAt = ++starts_;
  c.state = PlayState::Pending;
  c.props = VoiceProps{};
  c.props.serial = c.serial;
  c.props.sound = &sound;
  c.props.frequency = float(sound.format.rate);
  c.props.looping = looping;
  c.props.paused = paused;
  c.props.state = PlayState::Playing;  // what the mixer gets at the update
  c.stream = nullptr;
  return index;
}

FMOD_RESULT Engine::playStream(int channelIndex, StreamSource& stream, bool looping, bool paused, uint64_t serial,
                               int* index) {
  if (channelIndex != FMOD_CHANNEL_FREE && (channelIndex < 0 || size_t(channelIndex) >= channels_.size()))
    return DUET_ERR_INVALID_PARAM;
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].stream == &stream && isLive(i)) stop(i);
  std::unique_ptr<StreamRing> retired;
  const StreamRing* ring = stream.startRing(0, &retired);
  retire(std::move(retired));
  if (!ring) return DUET_ERR_MEMORY;
  *index = play(channelIndex, *ring, looping, paused, serial);
  channels_[size_t(*index)].stream = &stream;
  return FMOD_OK;
}

FMOD_RESULT Engine::moveVoice(int index, uint32_t frame) {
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
  return FMOD_OK;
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
  c.state = c.props.state = PlayState::Stopping;
  mixer_->post(index, c.props);
}

void Engine::update() {
  for (int i = 0; i < int(channels_.size()); ++i) {
    Channel& c = channels_[size_t(i)];
    if (c.state != PlayState::Pending) continue;
    c.state = PlayState::Playing;
    mixer_->post(i, c.props);
  }
  collectReleased();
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
  awaitStart();
  if (!mixer_) return;
  for (int i = 0; i < int(channels_.size()); ++i)
    if (channels_[size_t(i)].live()) stop(i);
  if (device_.isOpen()) {
    drainFades();
    device_.close();
  }
}

// Waits, sleeping, until the stop fades have been rendered and then a few
// silent blocks, so the device has played the fades when it closes:
// quitting never clicks. Bounded, for a device that stopped calling back.
void Engine::drainFades() {
  using Clock = std::chrono::steady_clock;
  const double blockSeconds = double(device_.blockFrames()) / double(device_.rate());
  const auto deadline = Clock::now() + std::chrono::milliseconds(100) +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(8 * blockSeconds));
  auto waitFor = [&](auto done) {
    while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // A block that began after the stops is the first that may be silent.
  const uint64_t atStop = mixer_->blocksRendered();
  waitFor([&] { return mixer_->blocksRendered() >= atStop + 2 && mixer_->soundingVoices() == 0; });
  const uint64_t silentFrom = mixer_->blocksRendered();
  waitFor([&] { return mixer_->blocksRendered() >= silentFrom + kDrainBlocks; });
}

}  // namespace duet::audio
