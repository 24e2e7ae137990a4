/*
 * Records through SDL and passes each buffer to the receiver given at opening. A non-zero device_
 * marks an open device, and every call tests it, so starting or closing an unopened one does
 * nothing. The order is open, start, close; after a close the object can be opened again.
 */
#include "capture/capture_device.h"

#include "output/sdl_audio_library.h"
#include "output/sdl_audio_lock.h"

namespace duet::audio {

bool CaptureDevice::open(const std::string& name, int rate, int channels, unsigned blockFrames, Receive receive,
                         void* user) {
  // An open device stays as it is and the new arguments are ignored: close it first to change
  // them.
  if (device_ != 0) return true;
  const SdlAudioLibrary* sdl = sdlAudioLibrary();
  if (!sdl) return false;
  // Held until the return, so starting SDL's audio, opening the device and undoing a failed open
  // are one step to other holders of this lock.
  std::lock_guard<std::mutex> lock(sdlAudioLock());
  QuietSdlLog quiet(*sdl);
  prepareSdlAudio(*sdl);
  if (!startSdlAudio(*sdl)) return false;
  // Set before the device opens, because feed reads them on SDL's thread.
  receive_ = receive;
  user_ = user;
  channels_ = channels;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(channels);
  want.samples = Uint16(blockFrames);
  want.callback = feed;
  want.userdata = this;
  SDL_AudioSpec have{};
  // allowed_changes 0: SDL converts the device's format, rate and channels
  // to the ones asked for.
  device_ = sdl->OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &want, &have, 0);
  if (device_ == 0) {
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void CaptureDevice::start() {
  if (device_ != 0) startSdlDevice(device_);
}

bool CaptureDevice::lost() const { return device_ != 0 && sdlDeviceLost(device_); }

void CaptureDevice::close() {
  if (device_ == 0) return;
  closeSdlDevice(device_);
  device_ = 0;
}

void SDLCALL CaptureDevice::feed(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<CaptureDevice*>(user);
  // Bytes become frames: 2048 bytes of two-channel floats are 2048 / (2 * 4) = 256 frames.
  self->receive_(self->user_, reinterpret_cast<const float*>(stream),
                 uint32_t(bytes) / (uint32_t(self->channels_) * sizeof(float)));
}

}  // namespace duet::audio
