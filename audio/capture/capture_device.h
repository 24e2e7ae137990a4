// A capture device: SDL2's recording side, float samples of the asked
// channels at the asked rate (SDL converts from the device's own), the
// default device or one by its name. As with the output device
// (output_device.h), every call may wait on the sound server for as long
// as it takes, so only a capture's keeper thread (capture_keeper.h) makes
// them.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

namespace duet::audio {

struct SdlAudioLibrary;

class CaptureDevice {
 public:
  // Runs on SDL's capture thread with what the device recorded:
  // interleaved samples, any number of frames.
  using Receive = void (*)(void* user, const float* samples, uint32_t frames);

  CaptureDevice() = default;
  ~CaptureDevice() { close(); }
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  // Opens the device named `name` (SDL's name; empty: the default one)
  // paused. False when it did not open. Prints nothing.
  bool open(const std::string& name, int rate, int channels, unsigned blockFrames, Receive receive, void* user);
  void start();
  // Whether SDL has given the device up (its server went away).
  bool lost() const;
  // Stops the callbacks and closes the device; idle when not open.
  void close();

 private:
  static void SDLCALL feed(void* user, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int channels_ = 1;
  Receive receive_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace duet::audio
