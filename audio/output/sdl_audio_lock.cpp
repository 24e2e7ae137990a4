#include "output/sdl_audio_lock.h"

#include "output/pulse_server_check.h"
#include "output/sdl_audio_library.h"
#include "shared/startup_stamps.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#ifdef DUET_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace duet::audio {
namespace {

#ifdef DUET_HAVE_ALSA
void sayNothing(const char*, int, const char*, int, const char*, ...) {}
#endif

void SDLCALL discardLog(void*, int, SDL_LogPriority, const char*) {}

// Whether SDL's start may try its PulseAudio driver: it does unless
// SDL_AUDIODRIVER names the drivers to try and that one is not among them
// (SDL also takes "pulse" for it).
bool sdlMayTryPulse(const SdlAudioLibrary& sdl) {
  const char* wanted = sdl.GetHint(SDL_HINT_AUDIODRIVER);
  if (!wanted || !*wanted) return true;
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  std::string_view list(wanted);
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, end - start);
    if (same(name, "pulseaudio") || same(name, "pulse")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::mutex& sdlAudioLock() {
  static std::mutex lock;
  return lock;
}

void prepareSdlAudio(const SdlAudioLibrary& sdl) {
#ifdef DUET_HAVE_ALSA
  snd_lib_error_set_handler(sayNothing);
#endif
  // Signals belong to the host program. Unasked, SDL's start puts its own
  // handlers on SIGINT and SIGTERM wherever they are at their default, as
  // they are again after a host's handler has taken a first signal and put
  // the default back so that a second one ends the process at once; SDL's
  // handler would swallow that second one.
  sdl.SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
}

bool startSdlAudio(const SdlAudioLibrary& sdl) {
  if (sdlMayTryPulse(sdl) && !pulseServerReadyForSdl()) return false;
  stampStartup("server_checked");
  const bool started = sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
  stampStartup("sdl_audio_started");
  return started;
}

void startSdlDevice(SDL_AudioDeviceID device) {
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  sdlAudioLibrary()->PauseAudioDevice(device, 0);
}

bool sdlDeviceLost(SDL_AudioDeviceID device) {
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  return sdlAudioLibrary()->GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void closeSdlDevice(SDL_AudioDeviceID device) {
  const SdlAudioLibrary& sdl = *sdlAudioLibrary();
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  QuietSdlLog quiet(sdl);
  sdl.CloseAudioDevice(device);
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

QuietSdlLog::QuietSdlLog(const SdlAudioLibrary& sdl) : sdl_(sdl) {
  sdl_.LogGetOutputFunction(&previous_, &previousUser_);
  sdl_.LogSetOutputFunction(discardLog, nullptr);
}

QuietSdlLog::~QuietSdlLog() { sdl_.LogSetOutputFunction(previous_, previousUser_); }

}  // namespace duet::audio
