/*
 * Lists the playback and capture devices SDL reports, without letting a slow driver hold the
 * caller beyond a bounded wait. Each question runs on a detached thread that stores its answer in
 * state shared with the lister. The caller waits a limited time, then returns the newest answer
 * there is, which may be from an earlier question, or nullopt before the first.
 */
#include "output/device_list.h"

#include <condition_variable>
#include <cstdint>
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

// The name SDL gives the default device of one direction, empty when it
// cannot tell (an SDL before 2.24, a driver without the notion).
std::string defaultName(const SdlAudioLibrary& sdl, int capture) {
  if (!sdl.GetDefaultAudioInfo) return {};
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (sdl.GetDefaultAudioInfo(&name, &spec, capture) != 0 || !name) return {};
  // The string is SDL's allocation, so it is copied before SDL's own free releases it.
  std::string copy(name);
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

// No SDL, a failed start and a machine without devices all give an empty list, which the lister
// keeps as an answer like any other.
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
  OutputDevice::forgetCallingThread();
  return devices;
}

}  // namespace

struct DeviceLister::State {
  explicit State(Ask ask) : ask(ask) {}
  const Ask ask;
  std::mutex lock;
  std::condition_variable answered;
  bool asking = false;
  uint64_t answers = 0;
  std::optional<std::vector<DeviceEntry>> last;
};

DeviceLister::DeviceLister(Ask ask) : state_(std::make_shared<State>(ask)) {}

std::optional<std::vector<DeviceEntry>> DeviceLister::list(ListingWaits waits) {
  std::unique_lock<std::mutex> held(state_->lock);
  // One question at a time: a call during a pending one returns at once with the last answer.
  if (state_->asking) return state_->last;
  try {
    startWithHostSignalsHeld([&] {
      // The thread's own reference keeps the state alive if the lister goes first.
      std::thread([state = state_] {
        // Asked without the lock, so a stuck driver does not block other callers.
        std::vector<DeviceEntry> devices = state->ask();
        std::lock_guard<std::mutex> answering(state->lock);
        state->last = std::move(devices);
        state->asking = false;
        ++state->answers;
        state->answered.notify_all();
      }).detach();
    });
  } catch (const std::system_error&) {
    // No thread started and asking is still false, so the next call tries again.
    return state_->last;
  }
  // Set after the start, yet before the thread can clear it: it needs the lock, held here until
  // the wait.
  state_->asking = true;
  const uint64_t before = state_->answers;
  // Counts answers rather than testing asking, which another caller may have set again before this
  // one wakes.
  state_->answered.wait_for(held, state_->last ? waits.later : waits.first, [&] { return state_->answers != before; });
  return state_->last;
}

std::optional<std::vector<DeviceEntry>> listDevices(ListingWaits waits) {
  // Made once and never destroyed: a lister thread may outlive the
  // program's own end (a frozen server), and the exit sequence may list.
  static DeviceLister* const lister = new DeviceLister(askSdl);
  return lister->list(waits);
}

}  // namespace duet::audio
