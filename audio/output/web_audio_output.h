// The sound output in a browser page: a Web Audio context at the mixer's
// rate (the browser converts for the device), in one of two ways
// (web_audio_output.js):
// - an audio worklet, where the page has them (a secure context: https or
//   localhost): the voices render on the browser's audio thread, one render
//   quantum (128 frames) at a time, in a mixer of the worklet's own
//   (mixer/worklet_mixer.cpp), to which this output relays the system's
//   mixer (shared/voice_relay.h). A press is heard a quantum after it
//   reaches the worklet, and a slow frame on the page's thread delays no
//   block. The application's own sound is rendered on the page's thread,
//   ahead of the worklet by a lead that grows whenever the worklet finds it
//   short (the page's thread came late), and queued there, mixed in before
//   its limiter.
// - else a script processor that pulls one block of the system's mixer
//   per callback on the page's thread (also when the worklet cannot
//   start: its files missing, say).
//
// Threads. The page has one: its main thread runs the program's frames and
// input events and, between them, the context's callbacks and the
// worklet's messages. So nothing waits here, and there is no keeper or
// clock thread: the browser owns the device, and the context is made once
// and never lost. A page may not start sound before a gesture of the
// user's: the context stays suspended, the mixer still, until the first
// press or key, which resumes it; a voice started by that press is heard
// from its first frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/voice_relay.h"

namespace duet::audio {

class WebAudioOutput final : private VoiceRelay {
 public:
  // Runs on the page's thread, in the context's callback, once per block.
  using RenderFunction = void (*)(void* user, float* out, uint32_t frames);
  using Clock = std::chrono::steady_clock;

  // Makes the context and, without worklets, its processor, `blockFrames`
  // a block (a power of two from 256 to 16384; others are taken to the
  // nearest). Null when the page has no Web Audio (node, where the unit
  // tests run).
  static std::unique_ptr<WebAudioOutput> start(int rate, unsigned blockFrames, RenderFunction render, void* user);
  ~WebAudioOutput() { close(Clock::now()); }
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  // The callbacks run on the caller's thread, between its calls, so no
  // wait on this thread would ever see one: the engine must not wait for
  // fades to be heard. Closing lets them play out instead.
  bool deviceRenders() const { return false; }
  const char* driver() const { return closed_ ? "none" : "webaudio"; }
  void awaitFirstAttempt(std::chrono::milliseconds) const {}
  // Where the mixer relays its voices: this output while it renders them
  // in its worklet, null when the mixer is rendered here.
  VoiceRelay* voiceRelay() { return relaying_ ? this : nullptr; }

  // Stops every render for good (the mixer is not called again, nothing is
  // relayed), lets the fades of voices stopped before play out (the
  // worklet renders them; a processor's last blocks are faded over a few
  // milliseconds), then closes the context. Idle the second time. The
  // deadline is met at once: nothing here waits.
  void close(Clock::time_point deadline);

  // The context's callbacks and the worklet's messages (page's thread).
  // A processor's block of the mixer, interleaved stereo, or null once
  // closed.
  float* render(uint32_t frames);
  // How far the worklet has played the application's sound of this
  // generation, and how often it found too little: renders on ahead.
  void queueProgress(double played, double underruns, int generation);
  // Where `rows` rows of the worklet's reports are to be written, and
  // taking them in.
  double* reportRows(int rows);
  void takeReports(int rows, double blocks, int sounding);
  // Where `frames` frames of what the worklet played (interleaved stereo)
  // are to be written, and taking them in, for the output's tap.
  float* outputFrames(int frames);
  void takeOutput(int frames);
  // The worklet could not start: the mixer renders here from now on.
  void relayLost();

 private:
  WebAudioOutput(unsigned blockFrames, RenderFunction render, void* user);

  void attach(RelayHome* home, int voices) override;
  void posted(int voice, const VoiceProps& props) override;
  void retiring(const PlayableSound& sound) override;
  void limiterWanted(bool enabled) override;
  void masterVolume(float volume) override;
  void applicationSound(AddSound add, void* source) override;
  uint32_t soundId(const PlayableSound& sound);
  void queueApplicationSound(uint32_t frames);
  void topUp();

  const RenderFunction render_;
  void* const user_;
  std::vector<float> buffer_;
  int context_ = 0;  // the page's number for the context
  bool closed_ = false;
  bool relaying_ = false;
  RelayHome* home_ = nullptr;
  // The sounds copied to the worklet, by their number there (from 1).
  std::unordered_map<const PlayableSound*, uint32_t> soundIds_;
  uint32_t nextSoundId_ = 1;
  std::vector<double> rows_;
  std::vector<float> farOutput_;
  AddSound addApplicationSound_ = nullptr;
  void* applicationSource_ = nullptr;
  // The application's sound: which timeline of it the worklet plays (a
  // source after none starts a new one, from frame 0), the frames sent on
  // it and played of it as last heard, how far ahead of the worklet they
  // are kept, and the worklet's count of times it ran dry.
  int generation_ = 0;
  int64_t queued_ = 0, played_ = 0;
  uint32_t lead_;
  double underruns_ = 0;
  std::vector<float> sides_, interleaved_;
};

}  // namespace duet::audio
