/*
 * listDevices has a detached thread ask SDL about both directions and waits up to the limit for
 * the result in a shared Listing. The thread holds sdlAudioLock for the whole query, so a stalled
 * one also keeps out the lock's other users. It takes the Listing's lock only to publish, so the
 * caller can time out while SDL is still busy.
 */
#include "output/device_list.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "output/host_signals.h"
#include "output/output_device.h"
#include "output/sdl_audio_library.h"
#include "output/sdl_audio_lock.h"

namespace duet::audio {
namespace {

// Owned jointly by caller and thread, so an answer that comes after the caller gave up still lands
// in live memory.
struct Listing {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::vector<DeviceEntry> devices;
};

// The name SDL gives the default device of one direction, empty when it
// cannot tell (an SDL before 2.24, a driver without the notion).
std::string defaultName(const SdlAudioLibrary& sdl, int capture) {
  if (!sdl.GetDefaultAudioInfo) return {};
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (sdl.GetDefaultAudioInfo(&name, &spec, capture) != 0 || !name) return {};
  std::string copy(name);
  // SDL allocated the name, so SDL's own free releases it once copied.
  sdl.free(name);
  return copy;
}

void addDirection(const SdlAudioLibrary& sdl, int capture, std::vector<DeviceEntry>& devices) {
  const std::string preferred = defaultName(sdl, capture);
  const int count = sdl.GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    const char* name = sdl.GetAudioDeviceName(i, capture);
    if (!name) continue;
    DeviceEntry entry;
    entry.name = name;
    entry.capture = capture != 0;
    SDL_AudioSpec spec{};
    if (sdl.GetAudioDeviceSpec && sdl.GetAudioDeviceSpec(i, capture, &spec) == 0) {
      entry.channels = spec.channels;
      entry.rate = spec.freq;
    }
    // Without SDL's word on it, the first device is the likeliest default.
    entry.isDefault = preferred.empty() ? i == 0 : entry.name == preferred;
    devices.push_back(std::move(entry));
  }
}

std::vector<DeviceEntry> askSdl() {
  std::vector<DeviceEntry> devices;
  const SdlAudioLibrary* sdl = sdlAudioLibrary();
  if (!sdl) return devices;
  {
    std::lock_guard<std::mutex> lock(sdlAudioLock());
    QuietSdlLog quiet(*sdl);
    prepareSdlAudio(*sdl);
    if (!startSdlAudio(*sdl)) return devices;
    addDirection(*sdl, 0, devices);
    addDirection(*sdl, 1, devices);
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
  }
  // This takes sdlAudioLock itself, so the block above must have released it, or the thread would
  // deadlock on itself.
  OutputDevice::forgetCallingThread();
  return devices;
}

}  // namespace

std::optional<std::vector<DeviceEntry>> listDevices(std::chrono::milliseconds limit) {
  auto listing = std::make_shared<Listing>();
  try {
    startWithHostSignalsHeld([&] {
      std::thread([listing] {
        std::vector<DeviceEntry> devices = askSdl();
        std::lock_guard<std::mutex> held(listing->lock);
        listing->devices = std::move(devices);
        listing->finished = true;
        listing->done.notify_all();
      }).detach();
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock<std::mutex> held(listing->lock);
  // The predicate catches an answer published before the wait begins, whose notify nobody heard,
  // and ignores spurious wakeups.
  if (!listing->done.wait_for(held, limit, [&] { return listing->finished; })) return std::nullopt;
  return std::move(listing->devices);
}

}  // namespace duet::audio
