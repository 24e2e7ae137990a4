// SDL2's audio calls, loaded when the first device opens instead of when
// the program starts: SDL and the dozens of libraries it links take about
// five milliseconds to map, which the device's own thread can spend while
// the program decodes and draws. A program that never opens a device never
// loads it, and one on a machine without SDL still runs, silent.
#pragma once

#include <SDL2/SDL.h>  // for the types and constants only: nothing here links SDL

namespace duet::audio {

struct SdlAudioLibrary {
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_SetHintWithPriority) SetHintWithPriority;
  decltype(&SDL_GetHint) GetHint;
  decltype(&SDL_LogGetOutputFunction) LogGetOutputFunction;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver;
  decltype(&SDL_TLSCleanup) TLSCleanup;
  // For listing the devices; older SDLs lack the last two (2.0.16, 2.24),
  // and then they are null and the listing goes without them.
  decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices;
  decltype(&SDL_GetAudioDeviceName) GetAudioDeviceName;
  decltype(&SDL_GetAudioDeviceSpec) GetAudioDeviceSpec;
  decltype(&SDL_GetDefaultAudioInfo) GetDefaultAudioInfo;
  decltype(&SDL_free) free;
};

// The calls, loaded on the first use; nullptr when the library or one of
// its calls cannot be found. Any thread; it stays loaded for the process.
const SdlAudioLibrary* sdlAudioLibrary();

}  // namespace duet::audio
