// The sound device: SDL2's audio subsystem alone, float stereo at the
// mixer's rate (SDL converts for a device of another), one mixer block per
// callback. SDL is loaded by the first open (sdl_audio_library.h); without
// it nothing opens. Every call may wait on the sound server for as long as
// it takes (a frozen server: for ever), so only the keeper thread
// (output_keeper.h) makes them.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace duet::audio {

struct SdlAudioLibrary;

class OutputDevice {
 public:
  // Runs on the audio thread, once per block.
  using RenderFunction = void (*)(void* user, float* out, uint32_t frames);

  OutputDevice() = default;
  ~OutputDevice() { close(); }
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Opens the default device paused, at `rate`, with blocks of
  // blockFrames. False when none opened. Prints nothing.
  bool open(int rate, unsigned blockFrames, RenderFunction render, void* user);
  // Starts the callbacks.
  void start();
  // Whether SDL has given the open device up (its server went away, its
  // card was unplugged): it then calls back with nothing heard until it is
  // closed.
  bool lost() const;
  // Stops the callbacks and closes the device; idle when not open.
  void close();
  // SDL keeps state (its error text) for each thread that calls it; a
  // thread of ours that opened a device hands it back before it ends.
  static void forgetCallingThread();

  bool isOpen() const { return device_ != 0; }
  int rate() const { return rate_; }
  unsigned blockFrames() const { return blockFrames_; }
  // SDL's name of the driver ("pulseaudio", "alsa", ...), "none" when
  // closed; the text lives as long as the process.
  const char* driver() const { return driver_; }

 private:
  bool openWith(const SdlAudioLibrary& sdl, int rate, unsigned blockFrames);
  static void SDLCALL feed(void* user, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  unsigned blockFrames_ = 0;
  const char* driver_ = "none";
  RenderFunction render_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace duet::audio
