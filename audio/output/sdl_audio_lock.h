// What every SDL audio call of the engine shares, whichever thread makes
// it (a system's keeper, a capture's keeper, a device listing): one lock,
// since SDL's audio set-up and shut-down are not made for several threads
// at once, and the quiet in which we make them. The device callbacks,
// which SDL makes on its own threads, take none of it.
#pragma once

#include <SDL2/SDL.h>

#include <mutex>

namespace duet::audio {

struct SdlAudioLibrary;

// Held across every call we make to SDL's audio subsystem.
std::mutex& sdlAudioLock();

// Prepares a thread's use of SDL: libasound's "ALSA lib ..." lines, printed
// when probing finds no sound card, are silenced for the life of the
// process (SDL loads the same libasound we link; the program has no other
// use for ALSA's complaints), and SDL is told to leave the signals alone.
// Under the lock.
void prepareSdlAudio(const SdlAudioLibrary& sdl);

// Starts SDL's audio subsystem, as every open and listing of ours does;
// false when it did not start. Where SDL would try its PulseAudio driver
// (SDL_AUDIODRIVER unset, or naming it), the server is asked first
// (pulse_server_check.h): one without a sink would crash SDL 2.26's driver,
// and a process without the descriptors a connection takes would have
// libpulse print; then SDL is not started either. Under the lock.
bool startSdlAudio(const SdlAudioLibrary& sdl);

// What every open device of ours (playback or capture) does with SDL, each
// under the lock: start its callbacks; ask whether SDL has given it up (its
// server went away); close it and let go of the audio subsystem its open
// took. SDL is loaded: the device opened.
void startSdlDevice(SDL_AudioDeviceID device);
bool sdlDeviceLost(SDL_AudioDeviceID device);
void closeSdlDevice(SDL_AudioDeviceID device);

// SDL's own log lines (the disk driver's warnings) swallowed while it
// lives. Under the lock.
class QuietSdlLog {
 public:
  explicit QuietSdlLog(const SdlAudioLibrary& sdl);
  ~QuietSdlLog();
  QuietSdlLog(const QuietSdlLog&) = delete;
  QuietSdlLog& operator=(const QuietSdlLog&) = delete;

 private:
  const SdlAudioLibrary& sdl_;
  SDL_LogOutputFunction previous_ = nullptr;
  void* previousUser_ = nullptr;
};

}  // namespace duet::audio
