// The sound device: SDL2's audio subsystem alone, float stereo, one mixer
// block per callback, and SDL's dummy driver (a real-time clock) where no
// device or server can be opened. SDL is loaded by the first open
// (sdl_audio_library.h); without it nothing opens.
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

  // Opens the device paused, at its own rate, with blocks of blockFrames.
  // False when nothing opened, not even the dummy driver. Prints nothing.
  bool open(unsigned blockFrames, RenderFunction render, void* user);
  // Starts the callbacks.
  void start();
  // Stops the callbacks and closes the device; idle when not open.
  void close();
  // SDL keeps state (its error text) for each thread that calls it; a
  // thread of ours that opened a device hands it back before it ends.
  static void forgetCallingThread();

  bool isOpen() const { return device_ != 0; }
  int rate() const { return rate_; }
  unsigned blockFrames() const { return blockFrames_; }
  const char* driver() const { return driver_; }

 private:
  bool openWith(const SdlAudioLibrary& sdl, bool forceDummy, unsigned blockFrames);
  static void SDLCALL feed(void* user, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  unsigned blockFrames_ = 0;
  char driver_[32] = "none";
  RenderFunction render_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace duet::audio
