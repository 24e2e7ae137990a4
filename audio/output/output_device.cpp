// Opening SDL's audio without a word on the console: SDL's own log lines
// (the disk driver's warnings) are swallowed while we talk to SDL, and
// libasound's "ALSA lib ..." lines, printed when probing finds no sound
// card, are silenced by giving libasound an error handler that says
// nothing. SDL loads the same libasound we link, so the handler applies
// to SDL's use of it too. It stays installed for the life of the process:
// the program has no other use for ALSA's complaints.
#include "output/output_device.h"

#include "output/sdl_audio_library.h"

#include <mutex>

#ifdef DUET_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace duet::audio {
namespace {

// Systems open their devices on threads of their own: one at a time talks
// to SDL's audio subsystem, whose set-up and shut-down are not made for
// several threads at once. Every call we make to SDL is made under it (the
// device callback, which SDL makes, takes it never).
std::mutex sdlAudioLock;

#ifdef DUET_HAVE_ALSA
void sayNothing(const char*, int, const char*, int, const char*, ...) {}
#endif

void silenceAlsa() {
#ifdef DUET_HAVE_ALSA
  snd_lib_error_set_handler(sayNothing);
#endif
}

void SDLCALL discardLog(void*, int, SDL_LogPriority, const char*) {}

class QuietSdlLog {
 public:
  explicit QuietSdlLog(const SdlAudioLibrary& sdl) : sdl_(sdl) {
    sdl_.LogGetOutputFunction(&previous_, &previousUser_);
    sdl_.LogSetOutputFunction(discardLog, nullptr);
  }
  ~QuietSdlLog() { sdl_.LogSetOutputFunction(previous_, previousUser_); }

 private:
  const SdlAudioLibrary& sdl_;
  SDL_LogOutputFunction previous_ = nullptr;
  void* previousUser_ = nullptr;
};

}  // namespace

bool OutputDevice::open(int rate, unsigned blockFrames, RenderFunction render, void* user) {
  if (device_ != 0) return true;
  const SdlAudioLibrary* sdl = sdlAudioLibrary();
  if (!sdl) return false;
  std::lock_guard<std::mutex> lock(sdlAudioLock);
  QuietSdlLog quiet(*sdl);
  silenceAlsa();
  // Signals belong to the host program. Unasked, SDL's start puts its own
  // handlers on SIGINT and SIGTERM wherever they are at their default, as
  // they are again after a host's handler has taken a first signal and put
  // the default back so that a second one ends the process at once; SDL's
  // handler would swallow that second one.
  sdl->SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  render_ = render;
  user_ = user;
  return openWith(*sdl, rate, blockFrames);
}

// SDL picks the driver (SDL_AUDIODRIVER when set, else its own order) and
// its default device.
bool OutputDevice::openWith(const SdlAudioLibrary& sdl, int rate, unsigned blockFrames) {
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = Uint16(blockFrames);
  want.callback = feed;
  want.userdata = this;
  SDL_AudioSpec have{};
  // allowed_changes 0: SDL converts to the device for us, and the dummy
  // driver overflows a buffer with ALLOW_ANY_CHANGE and odd block sizes.
  device_ = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = rate;
  blockFrames_ = blockFrames;
  const char* name = sdl.GetCurrentAudioDriver();
  driver_ = name ? name : "unknown";
  return true;
}

void OutputDevice::forgetCallingThread() {
  const SdlAudioLibrary* sdl = sdlAudioLibrary();
  if (!sdl) return;
  std::lock_guard<std::mutex> lock(sdlAudioLock);
  sdl->TLSCleanup();
}

void OutputDevice::start() {
  if (device_ == 0) return;
  std::lock_guard<std::mutex> lock(sdlAudioLock);
  sdlAudioLibrary()->PauseAudioDevice(device_, 0);
}

bool OutputDevice::lost() const {
  if (device_ == 0) return false;
  std::lock_guard<std::mutex> lock(sdlAudioLock);
  return sdlAudioLibrary()->GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void OutputDevice::close() {
  if (device_ == 0) return;
  const SdlAudioLibrary& sdl = *sdlAudioLibrary();  // loaded: it opened the device
  std::lock_guard<std::mutex> lock(sdlAudioLock);
  QuietSdlLog quiet(sdl);
  sdl.CloseAudioDevice(device_);
  device_ = 0;
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
  driver_ = "none";
}

void SDLCALL OutputDevice::feed(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<OutputDevice*>(user);
  self->render_(self->user_, reinterpret_cast<float*>(stream), uint32_t(bytes) / (2 * sizeof(float)));
}

}  // namespace duet::audio
