// One initialised system: its channels as the caller's thread sees them,
// the mixer, its output (the keeper of the device and the real-time
// clock), and sounds released but perhaps still being read by the mixer.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_engine.h"
#include "engine/ahead_output.h"
#include "output/system_output.h"
#include "engine/spectrum_analyser.h"
#include "mixer/mixer.h"

namespace duet::audio {

class StreamSource;

// A channel as the caller's thread knows it. `props` is the authoritative
// copy of the voice's settings; the mixer gets copies of it.
struct Channel {
  // The channel's newest voice, as its handles name it: the handle table's
  // serial, which 32-bit handles cut to 16 bits, so that a later voice in
  // the same channel may come to have the same one.
  uint64_t serial = 0;
  // The same voice as the mixer knows it: the engine's count of voices
  // started, 64 bits on every build, so never that of any other voice of
  // the system (a new voice is told from the one it replaces by this, never
  // by the serial). Also the start order, for stealing and reuse.
  uint64_t voiceNumber = 0;
  // The caller's state of the newest voice: Pending or Playing while its
  // handle is live (a Playing voice may have ended since: the mixer's
  // report says so, and liveChannel makes it Stopped). A stopped voice
  // stays Stopping here: its fade is the mixer's business, told by
  // props.stopping.
  PlayState state = PlayState::Stopped;
  bool live() const { return state == PlayState::Pending || state == PlayState::Playing; }
  VoiceProps props;
  // The stream whose ring the voice plays; null for a sound decoded whole.
  // The caller's thread's only: the mixer knows the ring alone.
  StreamSource* stream = nullptr;
};

class Engine {
 public:
  Engine() = default;
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Set-up, once: a mixer rendered by hand, or one the output renders.
  DUET_RESULT startWithoutDevice(int channels, int outputRate);
  // Makes the mixer at once, at kDeviceRate, and hands it to the
  // platform's output (system_output.h): on a desktop the output keeper,
  // which opens the device on a thread of its own and keeps the mixer on a
  // real-time clock while there is none, in a browser page a Web Audio
  // context. No call ever waits for the device. DUET_ERR_OUTPUT when the
  // output cannot be started (its threads, or the page's audio).
  DUET_RESULT startWithDevice(int channels, unsigned blockFrames);

  Mixer& mixer() { return *mixer_; }
  // Whether the system renders itself (to a device or on its clock), as
  // opposed to being rendered by hand.
  bool hasOutput() const { return output_ != nullptr; }
  // The driver of the device playing now, "none" while there is none.
  const char* driver() const { return output_ ? output_->driver() : "none"; }
  // Lets go of the hold on openings (output/opening_hold.h) and waits, a
  // little at most, until the first device has opened or failed to.
  void awaitFirstOpening() const;

  // Makes a voice pending on a channel (see PlaySound) and returns the
  // channel's index, or -1 for a channel index out of range. `serial`
  // names the new voice in its handles (the handle table's, never 0); it
  // may equal the serial of the voice the channel held before.
  int play(int channelIndex, const PlayableSound& sound, bool looping, bool paused, uint64_t serial);
  // The same for a streamed sound, which has one voice at a time: the
  // earlier one stops (fading), and the new one gets a fresh ring filled
  // from the start; the ring the earlier voice read is retired after its
  // stop is posted. The channel's index in *index. DUET_ERR_MEMORY when no
  // ring can be made, DUET_ERR_INVALID_PARAM for a channel out of range.
  DUET_RESULT playStream(int channelIndex, StreamSource& stream, bool looping, bool paused, uint64_t serial,
                         int* index);
  // Moves the channel's live voice to `frame`, inside voiceLength: a
  // pending voice simply starts there, a playing one crossfades to it. A
  // stream's voice moves to a new ring filled from there; the old ring,
  // which the crossfade still reads, is retired once the move is posted.
  // DUET_ERR_MEMORY when no ring can be made.
  DUET_RESULT moveVoice(int index, uint32_t frame);
  // The frames a position of the channel's voice lies within: a stream's
  // length as its decoder knows it now.
  uint32_t voiceLength(int index) const;
  const Channel& channel(int index) const { return channels_[size_t(index)]; }
  int channelCount() const { return int(channels_.size()); }

  // The channel holding the voice of this serial, if the voice is still
  // alive; a voice that the mixer says has ended is marked dead here.
  Channel* liveChannel(int index, uint64_t serial);
  // Hands the channel's settings to the mixer, unless the voice is
  // still waiting for an update.
  void changed(int index);
  void stop(int index);
  // Stops every live voice, pending ones included.
  void stopAll();

  // The spectrum of the output's newest frames (engine/spectrum_analyser.h):
  // `count` bands, 1 to SpectrumAnalyser::kMaxBands. False when the
  // transform cannot be made.
  bool spectrum(float* bands, int count) { return analyser_.analyse(mixer_->outputTap(), bands, count); }

  // The application's own sound in the mix (mixer/callback_source.h), in
  // place of the one before; null fill: none. The one before fades out
  // first on a system with an output (a few blocks' time at most), and the
  // call returns once the mixer no longer calls it. DUET_ERR_MEMORY when
  // the new one's block cannot be made.
  DUET_RESULT setSource(CallbackSource::Fill fill, void* user, int channels, uint32_t blockFrames, int rate);

  // A program's own sound rendered ahead on a thread of its own
  // (engine/ahead_output.h), mixed with the others and the voices; its
  // lead is the shape's `leadFrames`, given at the callback's rate, and
  // never less than the device's block: with a device, paced on the
  // device's blocks, the most it renders ahead; rendered by hand, what it
  // keeps queued. Any thread (a callback of another output's included).
  // DUET_ERR_MEMORY when the mix holds Mixer::kMaxAppSounds already, or
  // the thread or memory cannot be had.
  DUET_RESULT openOutput(AheadOutput::Shape shape, std::shared_ptr<AheadOutput>* opened);
  // Any thread: the output fades out and is let go of once the mix has.
  static constexpr int kFadeMilliseconds = 5;

  // Publishes the voices pending since the last update (they start in the
  // mixer's next block), then frees what collectReleased frees.
  void update();
  // Frees the released sounds that the mixer (and a stream's decoder) is
  // done with, and publishes nothing: for calls other than the update.
  void collectReleased();
  // Stops the sound's voices and frees its data once the mixer is done.
  void releaseSound(std::unique_ptr<PlayableSound> data);
  // Frees data that no voice will be started on again once the mixer (and
  // a stream's decoder) is done with it. Call it after posting whatever
  // took the data's voices off it.
  void retire(std::unique_ptr<PlayableSound> data);
  // Stops everything and closes the output: the fades play out on a device
  // that still calls back, and the whole close takes at most kCloseTime.
  void shutdown();

  // The mixer's rate on a device system, whatever the device's own (SDL
  // converts): known before any device opens, and the same on every device
  // it may be reopened on.
  static constexpr int kDeviceRate = 48000;
  // How long closing may take at most, fades included, so that a program
  // ends within half a second of being asked whatever its sound server
  // does; a device that has not closed by then (a frozen server) is left
  // behind.
  static constexpr std::chrono::milliseconds kCloseTime{300};

 private:
  bool isLive(int index);
  int pickFreeChannel();
  void drainFades(std::chrono::steady_clock::time_point deadline);
  void fadeOutSource();
  void collectOutputs();
  bool outputsFaded();
  void closeOutputs();

  struct Released {
    std::unique_ptr<PlayableSound> data;
    uint64_t blockMark;
  };

  std::unique_ptr<Mixer> mixer_;
  std::vector<Channel> channels_;
  std::vector<Released> released_;
  uint64_t starts_ = 0;  // voices started: the last voiceNumber given
  unsigned blockFrames_ = 0;
  bool playbackNoted_ = false;  // in output/playback_blocks.h's count
  std::unique_ptr<CallbackSource> source_;
  SpectrumAnalyser analyser_;
  // The outputs rendered ahead, until the mix has let go of their queues;
  // opened and collected on any thread.
  std::mutex outputsLock_;
  std::vector<std::shared_ptr<AheadOutput>> outputs_;
  // After the mixer, which it renders: it is closed (and renders no more)
  // before the mixer goes.
  std::unique_ptr<SystemOutput> output_;
};

}  // namespace duet::audio
