// Opening SDL's audio without a word on the console (sdl_audio_lock.h).
#include "output/output_device.h"

#include "output/sdl_audio_library.h"
#include "output/sdl_audio_lock.h"
#include "shared/startup_stamps.h"

namespace duet::audio {

bool OutputDevice::open(int rate, unsigned blockFrames, RenderFunction render, void* user) {
  if (device_ != 0) return true;
  stampStartup("device_open_begin");
  const SdlAudioLibrary* sdl = sdlAudioLibrary();
  stampStartup("sdl_loaded");
  if (!sdl) return false;
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  QuietSdlLog quiet(*sdl);
  prepareSdlAudio(*sdl);
  render_ = render;
  user_ = user;
  const bool opened = openWith(*sdl, rate, blockFrames);
  stampStartup("device_open_end");
  return opened;
}

// SDL picks the driver (SDL_AUDIODRIVER when set, else its own order) and
// its default device. Where its PulseAudio driver may not start now
// (startSdlAudio), no device opens, and the keeper tries again until it
// may, rather than let SDL go on to a driver past the server's (ALSA would
// find the card the server let go, and the program would not come back to
// the server when its sink does).
bool OutputDevice::openWith(const SdlAudioLibrary& sdl, int rate, unsigned blockFrames) {
  if (!startSdlAudio(sdl)) return false;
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
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  sdl->TLSCleanup();
}

void OutputDevice::start() {
  if (device_ != 0) startSdlDevice(device_);
}

bool OutputDevice::lost() const { return device_ != 0 && sdlDeviceLost(device_); }

void OutputDevice::close() {
  if (device_ == 0) return;
  closeSdlDevice(device_);
  device_ = 0;
  driver_ = "none";
}

void SDLCALL OutputDevice::feed(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<OutputDevice*>(user);
  self->render_(self->user_, reinterpret_cast<float*>(stream), uint32_t(bytes) / (2 * sizeof(float)));
}

}  // namespace duet::audio
