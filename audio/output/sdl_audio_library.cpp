/*
 * Fills a table of SDL function pointers at run time, so that callers reach SDL through the table
 * instead of linking it. The first sdlAudioLibrary() call opens the library and looks up each
 * name; later calls reuse that outcome, success or failure. A pair of openLibrary and findCall per
 * platform keeps the system's loader out of the rest.
 */
#include "output/sdl_audio_library.h"

#include <mutex>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#else
#include <dlfcn.h>
#endif

namespace duet::audio {
namespace {

#if defined(_WIN32)
// SDL2.dll beside the executable, by its full name: the search by bare name
// would also try the working directory and the PATH.
void* openLibrary() {
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = 0;
  // A result equal to the buffer's size means the path was cut short, so the buffer doubles (260,
  // 520, 1040 characters) until it fits.
  while ((length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()))) == name.size())
    name.resize(name.size() * 2);
  if (length == 0) return nullptr;
  name.resize(length);
  name.resize(name.find_last_of(L"\\/") + 1);
  name += L"SDL2.dll";
  return reinterpret_cast<void*>(LoadLibraryW(name.c_str()));
}
void* findCall(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* openLibrary() {
#if defined(__APPLE__)
  const char* names[] = {"libSDL2-2.0.0.dylib", "libSDL2.dylib"};
#else
  const char* names[] = {"libSDL2-2.0.so.0", "libSDL2.so"};
#endif
  // RTLD_NOW makes unresolved functions fail here, where the next name can still be tried, not at
  // a later call.
  for (const char* name : names)
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
  return nullptr;
}
void* findCall(void* library, const char* name) { return dlsym(library, name); }
#endif

// The cast takes its type from the field, so nothing checks that the name string belongs to it:
// keep the two matched.
template <typename Call>
bool bind(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(findCall(library, name));
  return call != nullptr;
}

bool load(SdlAudioLibrary& sdl) {
  void* library = openLibrary();
  if (!library) return false;
  // Optional: a device listing does without them.
  bind(library, "SDL_GetAudioDeviceSpec", sdl.GetAudioDeviceSpec);
  bind(library, "SDL_GetDefaultAudioInfo", sdl.GetDefaultAudioInfo);
  // The library stays loaded even when a call is missing: SDL cannot be
  // unloaded safely once its threads or handlers may exist.
  return bind(library, "SDL_InitSubSystem", sdl.InitSubSystem) &&
         bind(library, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
         bind(library, "SDL_SetHintWithPriority", sdl.SetHintWithPriority) &&
         bind(library, "SDL_GetHint", sdl.GetHint) &&
         bind(library, "SDL_LogGetOutputFunction", sdl.LogGetOutputFunction) &&
         bind(library, "SDL_LogSetOutputFunction", sdl.LogSetOutputFunction) &&
         bind(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
         bind(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
         bind(library, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus) &&
         bind(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) &&
         bind(library, "SDL_GetCurrentAudioDriver", sdl.GetCurrentAudioDriver) &&
         bind(library, "SDL_TLSCleanup", sdl.TLSCleanup) &&
         bind(library, "SDL_GetNumAudioDevices", sdl.GetNumAudioDevices) &&
         bind(library, "SDL_GetAudioDeviceName", sdl.GetAudioDeviceName) && bind(library, "SDL_free", sdl.free);
}

}  // namespace

const SdlAudioLibrary* sdlAudioLibrary() {
  static SdlAudioLibrary sdl{};
  static bool loaded = false;
  static std::once_flag once;
  // Threads arriving during the load wait here, so none sees a half-filled table. A failed load is
  // not tried again.
  std::call_once(once, [] { loaded = load(sdl); });
  return loaded ? &sdl : nullptr;
}

}  // namespace duet::audio
