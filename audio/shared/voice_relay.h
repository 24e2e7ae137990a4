// A mixer whose voices render somewhere the caller's memory does not reach:
// in a browser page, the audio worklet's own WebAssembly instance on the
// browser's audio thread. The caller's side keeps its Mixer (the engine
// posts to it and reads its reports as ever); that mixer hands every post
// to a VoiceRelay at once, which carries it across, and the relay hands
// the far mixer's reports back to the near one, its RelayHome, which
// serves them as its own. What crosses is the voices' settings, the sounds
// they play (copied across once, on a voice's first post), the sounds'
// retirement, the limiter switch, the master volume and the application's
// own sound; what comes back is the voices' reports and the output's
// newest frames.
//
// Thread: everything here runs on the caller's thread (the page's main
// thread), the near mixer's side.
#pragma once

#include <cstdint>

#include "shared/sound_data.h"

namespace duet::audio {

// The near mixer, as the relay sees it.
class RelayHome {
 public:
  // The far mixer's report of one voice, and the serial of the voice in
  // that channel whose report last said it stopped.
  virtual void farReport(int voice, const VoiceReport& report, uint64_t endedSerial) = 0;
  // The far mixer's blocks so far and its voices sounding in the last.
  virtual void farProgress(uint64_t blocks, int sounding) = 0;
  // The newest frames the far mixer sent to its output, interleaved
  // stereo, for the near mixer's output tap.
  virtual void farOutput(const float* stereo, uint32_t frames) = 0;
  // The far mixer is gone for good (it could not be started): the near
  // one renders from here on, from the newest settings posted to it.
  virtual void relayLost() = 0;

 protected:
  ~RelayHome() = default;
};

class VoiceRelay {
 public:
  // The relay's reports go to `home` from now on (null: nowhere), whose
  // mixer has `voices` voices; the far mixer gets as many.
  virtual void attach(RelayHome* home, int voices) = 0;
  // The newest settings of a channel's voice, as they are posted.
  virtual void posted(int voice, const VoiceProps& props) = 0;
  // No voice will be started on `sound` again: the far copy goes once the
  // far voices are done with it.
  virtual void retiring(const PlayableSound& sound) = 0;
  virtual void limiterWanted(bool enabled) = 0;
  virtual void masterVolume(float volume) = 0;
  // The application's own sound, which the far mixer adds before its
  // limiter: `add` adds `frames` frames at the mixer's rate into the two
  // sides of a bus (null: none). Called on the caller's thread, as the
  // far mixer needs them.
  using AddSound = void (*)(void* source, float* left, float* right, int frames);
  virtual void applicationSound(AddSound add, void* source) = 0;

 protected:
  ~VoiceRelay() = default;
};

}  // namespace duet::audio
